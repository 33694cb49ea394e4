#include "Analyse.h"

#include "engine/maths/Pi.h"
#include "engine/maths/TamponAligne.h"
#include "engine/spectral/Transformee.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace analyse
{
    namespace
    {
        constexpr int ordreMesure = 15;

        std::pair<size_t, size_t> plage (const Spectre& s, double fMin, double fMax)
        {
            const auto bas = (size_t) std::max (1.0, std::ceil (fMin / s.pasHz));
            const auto haut = std::min (s.magnitude.size() - 2, (size_t) std::floor (fMax / s.pasHz));
            return { bas, haut };
        }

        size_t maximum (const Spectre& s, double fMin, double fMax)
        {
            const auto [bas, haut] = plage (s, fMin, fMax);
            auto meilleur = bas;
            for (auto k = bas; k <= haut; ++k)
                if (s.magnitude[k] > s.magnitude[meilleur])
                    meilleur = k;
            return meilleur;
        }
    }

    double Spectre::frequencePic (double fMin, double fMax) const
    {
        const auto k = maximum (*this, fMin, fMax);
        const auto a = std::log (magnitude[k - 1] + 1e-30), b = std::log (magnitude[k] + 1e-30),
                   c = std::log (magnitude[k + 1] + 1e-30);
        const auto denominateur = a - 2.0 * b + c;
        const auto decalage = std::abs (denominateur) > 1e-12 ? 0.5 * (a - c) / denominateur : 0.0;
        return ((double) k + decalage) * pasHz;
    }

    double Spectre::niveauDb (double fMin, double fMax) const
    {
        return 20.0 * std::log10 (magnitude[maximum (*this, fMin, fMax)] + 1e-30);
    }

    Spectre spectre (const std::vector<float>& x, int debut, int n, double sampleRate)
    {
        const auto taille = 1 << ordreMesure;
        n = std::min (n, taille);
        Transformee fft;
        fft.preparer (ordreMesure);
        TamponAligne signal, spectre;
        signal.allouer ((size_t) taille);
        spectre.allouer ((size_t) taille + 2);
        auto sommeFenetre = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const auto w = 0.5 - 0.5 * std::cos (2.0 * constantes::pi * i / n);
            signal[(size_t) i] = (float) (w * x[(size_t) (debut + i)]);
            sommeFenetre += w;
        }
        fft.avant (signal.data(), spectre.data());

        Spectre s;
        s.pasHz = sampleRate / taille;
        s.magnitude.resize ((size_t) (taille / 2 + 1));
        for (size_t k = 0; k < s.magnitude.size(); ++k)
        {
            const auto re = (double) spectre[2 * k], im = (double) spectre[2 * k + 1];
            s.magnitude[k] = (float) (2.0 * std::sqrt (re * re + im * im) / sommeFenetre);   // amplitude d'un sinus
        }
        return s;
    }

    std::vector<float> harmonique (double f0, double sampleRate, int longueur,
                                   const std::function<double (double)>& amplitude, int nbPartielsMax)
    {
        std::vector<double> somme ((size_t) longueur, 0.0);
        for (int p = 1; p <= nbPartielsMax && p * f0 < 0.5 * sampleRate; ++p)
        {
            const auto a = amplitude (p * f0);
            const auto w = 2.0 * constantes::pi * p * f0 / sampleRate;
            const auto phase0 = 0.7 * p * p;   // phases éparpillées : pas de crête démesurée
            for (int i = 0; i < longueur; ++i)
                somme[(size_t) i] += a * std::sin (w * i + phase0);
        }
        return { somme.begin(), somme.end() };
    }

    std::vector<float> voix (double f0, double sampleRate, int longueur, unsigned graine)
    {
        std::mt19937 gen (graine);
        std::normal_distribution<double> souffle (0.0, 0.02);

        // Résonateurs du second ordre : trois formants d'une voyelle ouverte.
        struct Formant { double f, largeur, gain; };
        const Formant formants[] = { { 700.0, 110.0, 1.0 }, { 1220.0, 120.0, 0.5 }, { 2600.0, 160.0, 0.25 } };
        struct Etat { double a1, a2, b0, y1 = 0.0, y2 = 0.0; };
        std::vector<Etat> etats;
        for (const auto& f : formants)
        {
            const auto r = std::exp (-constantes::pi * f.largeur / sampleRate);
            const auto theta = 2.0 * constantes::pi * f.f / sampleRate;
            etats.push_back ({ 2.0 * r * std::cos (theta), -r * r, f.gain * (1.0 - r) });
        }

        std::vector<float> x ((size_t) longueur);
        auto phase = 0.0;
        for (int i = 0; i < longueur; ++i)
        {
            const auto f = f0 * (1.0 + 0.01 * std::sin (2.0 * constantes::pi * 5.0 * i / sampleRate));
            phase += f / sampleRate;
            auto source = 0.0;
            if (phase >= 1.0)
            {
                phase -= 1.0;
                source = 1.0;
            }
            source += souffle (gen);

            auto y = 0.0;
            for (auto& e : etats)
            {
                const auto v = e.b0 * source + e.a1 * e.y1 + e.a2 * e.y2;
                e.y2 = e.y1;
                e.y1 = v;
                y += v;
            }
            x[(size_t) i] = (float) (0.5 * y);
        }
        return x;
    }

    double fondamental (const std::vector<float>& x, int debut, int n, double sampleRate, double fMin, double fMax)
    {
        const auto retardMin = (int) std::floor (sampleRate / fMax), retardMax = (int) std::ceil (sampleRate / fMin);
        auto meilleur = 0.0;
        auto retardMeilleur = retardMin;
        std::vector<double> correlation ((size_t) (retardMax + 2), 0.0);
        for (int r = retardMin - 1; r <= retardMax + 1; ++r)
        {
            double xy = 0.0, xx = 0.0, yy = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const double a = x[(size_t) (debut + i)], b = x[(size_t) (debut + i + r)];
                xy += a * b;
                xx += a * a;
                yy += b * b;
            }
            correlation[(size_t) r] = xy / std::sqrt (xx * yy + 1e-30);
            if (r >= retardMin && r <= retardMax && correlation[(size_t) r] > meilleur)
            {
                meilleur = correlation[(size_t) r];
                retardMeilleur = r;
            }
        }
        const auto a = correlation[(size_t) retardMeilleur - 1], b = correlation[(size_t) retardMeilleur],
                   c = correlation[(size_t) retardMeilleur + 1];
        const auto denominateur = a - 2.0 * b + c;
        const auto decalage = std::abs (denominateur) > 1e-12 ? 0.5 * (a - c) / denominateur : 0.0;
        return sampleRate / (retardMeilleur + decalage);
    }

    int changementsDeSigne (const std::vector<float>& x, int debut, int n)
    {
        auto nombre = 0;
        for (int i = debut + 1; i < debut + n; ++i)
            if ((x[(size_t) i] >= 0.0f) != (x[(size_t) (i - 1)] >= 0.0f))
                ++nombre;
        return nombre;
    }
}
