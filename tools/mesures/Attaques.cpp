#include "Attaques.h"

#include "engine/maths/Pi.h"
#include "engine/maths/TamponAligne.h"
#include "engine/spectral/Transformee.h"

#include <algorithm>
#include <cmath>

namespace attaques
{
    namespace
    {
        constexpr double deuxPi = 2.0 * constantes::pi;

        // Un résonateur du second ordre : 1 au continu, F / B à sa fréquence.
        double resonance (double f, double formant, double largeur)
        {
            const auto a = formant * formant - f * f;
            return formant * formant / std::sqrt (a * a + largeur * largeur * f * f);
        }

        double enveloppeBrute (double f)
        {
            return resonance (f, 730.0, 90.0) * resonance (f, 1090.0, 110.0) * resonance (f, 2440.0, 170.0)
                 * resonance (f, 3400.0, 250.0) / std::sqrt (1.0 + f * f / (100.0 * 100.0));
        }

        double maximumEnveloppe()
        {
            static const auto m = []
            {
                auto plusGrand = 0.0;
                for (double f = 0.0; f < 5000.0; f += 1.0)
                    plusGrand = std::max (plusGrand, enveloppeBrute (f));
                return plusGrand;
            }();
            return m;
        }

        double efficace (const std::vector<float>& x, int debut, int fin)
        {
            auto s = 0.0;
            for (int i = debut; i < fin; ++i)
                s += (double) x[(size_t) i] * x[(size_t) i];
            return std::sqrt (s / std::max (1, fin - debut));
        }

        double dB (double rapport) { return 10.0 * std::log10 (std::max (rapport, 1e-30)); }
    }

    double enveloppeA (double f)
    {
        return enveloppeBrute (f) / maximumEnveloppe();
    }

    std::vector<float> voyelle (const Voyelle& v, int n, double crete, double fs)
    {
        // Chaque partiel suit p fois la phase du fondamental ; son amplitude suit l'enveloppe à sa
        // fréquence du moment (mise à jour toutes les 32 échantillons), comme une voix dont le
        // vibrato balaie les formants.
        std::vector<double> somme ((size_t) n, 0.0);
        std::vector<double> phase ((size_t) n);
        std::vector<double> f0 ((size_t) n);
        auto phi = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const auto t = i / fs;
            f0[(size_t) i] = v.f0 * std::exp2 (v.centsVibrato / 1200.0 * std::sin (deuxPi * v.hzVibrato * t));
            phase[(size_t) i] = phi;
            phi += deuxPi * f0[(size_t) i] / fs;
        }
        const auto fMax = v.f0 * std::exp2 (std::abs (v.centsVibrato) / 1200.0);
        for (int p = 1; p * fMax < 0.5 * fs; ++p)
        {
            const auto phase0 = 0.7 * p * p;   // phases éparpillées : pas de crête démesurée
            auto a = 0.0;
            for (int i = 0; i < n; ++i)
            {
                if (i % 32 == 0)
                    a = enveloppeA (p * f0[(size_t) i]);
                somme[(size_t) i] += a * std::sin (p * phase[(size_t) i] + phase0);
            }
        }
        auto plusGrand = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const auto t = i / fs;
            somme[(size_t) i] *= 1.0 - v.tremolo * (0.5 - 0.5 * std::cos (deuxPi * v.hzTremolo * t));
            plusGrand = std::max (plusGrand, std::abs (somme[(size_t) i]));
        }
        std::vector<float> x ((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = (float) (somme[(size_t) i] * crete / std::max (plusGrand, 1e-30));
        return x;
    }

    std::vector<int> instantsDesClics (int n, double fs)
    {
        std::vector<int> instants;
        for (int k = 1; (int) std::lround (0.25 * k * fs) < n; ++k)
            instants.push_back ((int) std::lround (0.25 * k * fs));
        return instants;
    }

    Clics clics (double fs)
    {
        constexpr double crete = 0.8;
        const auto n = (int) std::lround (3.0 * fs);
        Clics c;
        c.sans = voyelle ({ 150.0 }, n, crete * std::pow (10.0, -36.0 / 20.0), fs);
        c.avec = c.sans;
        c.instants = instantsDesClics (n, fs);
        for (const auto i : c.instants)
            c.avec[(size_t) i] += (float) crete;
        return c;
    }

    std::vector<Reponse> reponses (const std::vector<float>& avec, const std::vector<float>& sans,
                                   const std::vector<int>& instants, double fs)
    {
        const auto n = (int) std::min (avec.size(), sans.size());
        std::vector<float> r ((size_t) n);
        for (int i = 0; i < n; ++i)
            r[(size_t) i] = avec[(size_t) i] - sans[(size_t) i];

        const auto ms = [fs] (double m) { return (int) std::lround (m * fs / 1000.0); };
        std::vector<Reponse> resultat;
        for (const auto instant : instants)
        {
            const auto debut = instant - ms (25.0), fin = instant + ms (25.0);
            if (debut - ms (20.0) < 0 || fin + ms (150.0) >= n)
                continue;
            auto crete = debut;
            for (int i = debut; i <= fin; ++i)
                if (std::abs (r[(size_t) i]) > std::abs (r[(size_t) crete]))
                    crete = i;
            // Le temps passé au-dessus du seuil, pas l'écart du premier au dernier dépassement :
            // une réponse qui oscille n'y compte que ses crêtes.
            const auto seuil = 0.1f * std::abs (r[(size_t) crete]);
            auto dessus = 0;
            for (int i = crete - ms (20.0); i <= crete + ms (20.0); ++i)
                dessus += std::abs (r[(size_t) i]) >= seuil ? 1 : 0;
            Reponse rep;
            rep.crete = crete;
            rep.largeurMs = dessus * 1000.0 / fs;
            const auto avant = efficace (r, crete - ms (10.0), crete - ms (1.0));
            const auto autour = efficace (r, crete - ms (1.0), crete + ms (1.0));
            rep.preEchoDb = 2.0 * dB (std::max (avant, 1e-30) / std::max (autour, 1e-30));
            const auto loin = efficace (r, crete + ms (100.0), crete + ms (150.0));
            rep.plancherDb = 2.0 * dB (std::max (loin, 1e-30) / std::max (autour, 1e-30));
            resultat.push_back (rep);
        }
        return resultat;
    }

    Reponse mediane (const std::vector<Reponse>& r)
    {
        if (r.empty())
            return {};
        std::vector<double> largeurs, echos, planchers;
        for (const auto& x : r)
        {
            largeurs.push_back (x.largeurMs);
            echos.push_back (x.preEchoDb);
            planchers.push_back (x.plancherDb);
        }
        const auto med = [] (std::vector<double> v)
        {
            std::sort (v.begin(), v.end());
            const auto m = v.size() / 2;
            return v.size() % 2 == 1 ? v[m] : 0.5 * (v[m - 1] + v[m]);
        };
        Reponse m;
        m.largeurMs = med (largeurs);
        m.preEchoDb = med (echos);
        m.plancherDb = med (planchers);
        return m;
    }

    Proprete proprete (const std::vector<float>& y, int debut, int n, double f0, double fs)
    {
        // La transformée du moteur : les tests du moteur s'en servent sans JUCE.
        Transformee fft;
        fft.preparer ((int) std::lround (std::log2 ((double) n)));
        TamponAligne signal, spectre;
        signal.allouer ((size_t) n);
        spectre.allouer ((size_t) n + 2);
        for (int i = 0; i < n; ++i)
        {
            // Blackman-Harris à quatre termes : lobes secondaires à −92 dB.
            const auto u = deuxPi * i / n;
            const auto w = 0.35875 - 0.48829 * std::cos (u) + 0.14128 * std::cos (2.0 * u) - 0.01168 * std::cos (3.0 * u);
            signal[(size_t) i] = (float) (w * y[(size_t) (debut + i)]);
        }
        fft.avant (signal.data(), spectre.data());
        std::vector<double> magnitude ((size_t) n / 2 + 1);
        for (size_t k = 0; k < magnitude.size(); ++k)
            magnitude[k] = std::hypot ((double) spectre[2 * k], (double) spectre[2 * k + 1]);

        const auto pas = fs / n;
        const auto tolerance = std::max (0.12 * f0, 4.0 * pas);
        const auto kMin = (int) std::ceil (15.0 / pas);
        const auto kMax = n / 2;
        const auto surGrille = [&] (int k)
        {
            const auto f = k * pas;
            const auto h = std::max (1.0, std::round (f / f0));
            return std::abs (f - h * f0) <= tolerance;
        };

        Proprete p;
        double total = 0.0, dehors = 0.0, harmoniqueMax = 0.0, partielMax = 0.0;
        for (int k = kMin; k <= kMax; ++k)
        {
            const auto m = magnitude[(size_t) k];
            total += m * m;
            if (surGrille (k))
            {
                if (m > harmoniqueMax)
                {
                    harmoniqueMax = m;
                    p.harmoniquePlusFortHz = k * pas;
                }
                continue;
            }
            dehors += m * m;
            if (k > kMin && k < kMax && m > magnitude[(size_t) k - 1] && m >= magnitude[(size_t) k + 1] && m > partielMax)
            {
                partielMax = m;
                p.frequencePartiel = k * pas;
            }
        }
        p.horsGrilleDb = dB (dehors / std::max (total, 1e-30));
        p.partielHorsGrilleDb = partielMax > 0.0 ? 20.0 * std::log10 (partielMax / std::max (harmoniqueMax, 1e-30)) : -300.0;
        return p;
    }
}
