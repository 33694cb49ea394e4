#include "EnveloppeCepstrale.h"

#include "engine/maths/Pi.h"
#include "engine/maths/TamponAligne.h"
#include "engine/spectral/Transformee.h"

#include <algorithm>
#include <cmath>

namespace enveloppeCepstrale
{
    namespace
    {
        constexpr int ordre = 11;
        constexpr size_t n = 1 << ordre, saut = n / 4;
        constexpr size_t coefficients = 40;
        // Le noyau du lissage en puissance, à la résolution du lissage cepstral : N / (2 × 40) cases
        // de part et d'autre, arrondi.
        constexpr long demiNoyau = (long) ((n + coefficients) / (2 * coefficients));

        double energie (const std::vector<float>& x, size_t debut)
        {
            auto s = 0.0;
            for (size_t i = debut; i < debut + n; ++i)
                s += (double) x[i] * x[i];
            return s;
        }

        struct Cepstre
        {
            Cepstre()
            {
                fft.preparer (ordre);
                signal.allouer (n);
                spectre.allouer (n + 2);
                fenetre.resize (n);
                for (size_t i = 0; i < n; ++i)
                    fenetre[i] = 0.5 - 0.5 * std::cos (2.0 * constantes::pi * (double) i / (double) n);
                // Le gain d'un aller-retour inverse puis direct, que la transformée ne promet pas.
                std::fill (signal.begin(), signal.end(), 0.0f);
                signal[0] = 1.0f;
                fft.avant (signal.data(), spectre.data());
                fft.inverse (spectre.data(), signal.data());
                gain = signal[0];
            }

            // L'enveloppe d'une trame, en dB, ajoutée à somme.
            void ajouter (const std::vector<float>& x, size_t debut, std::vector<double>& somme, Lissage lissage)
            {
                for (size_t i = 0; i < n; ++i)
                    signal[i] = (float) (fenetre[i] * x[debut + i]);
                fft.avant (signal.data(), spectre.data());
                if (lissage == Lissage::puissance)
                {
                    lisserEnPuissance (somme);
                    return;
                }
                for (size_t k = 0; k <= n / 2; ++k)
                {
                    const auto p = (double) spectre[2 * k] * spectre[2 * k] + (double) spectre[2 * k + 1] * spectre[2 * k + 1];
                    spectre[2 * k] = (float) (0.5 * std::log (p + 1e-20));
                    spectre[2 * k + 1] = 0.0f;
                }
                fft.inverse (spectre.data(), signal.data());
                // Le cepstre réel est pair : on garde ses premiers coefficients des deux côtés.
                for (size_t i = coefficients; i <= n - coefficients; ++i)
                    signal[i] = 0.0f;
                fft.avant (signal.data(), spectre.data());
                for (size_t k = 0; k <= n / 2; ++k)
                    somme[k] += 20.0 / std::log (10.0) * spectre[2 * k] / gain;
            }

            // Les puissances de la trame moyennées sous un noyau de Hann de ±demiNoyau cases (le
            // spectre d'un signal réel, replié en 0 et en N/2), en dB.
            void lisserEnPuissance (std::vector<double>& somme)
            {
                const auto demi = (long) n / 2;
                for (size_t k = 0; k <= n / 2; ++k)
                    puissances[k] = (double) spectre[2 * k] * spectre[2 * k] + (double) spectre[2 * k + 1] * spectre[2 * k + 1];
                for (long k = 0; k <= demi; ++k)
                {
                    auto s = 0.0, poids = 0.0;
                    for (long j = -demiNoyau; j <= demiNoyau; ++j)
                    {
                        auto i = std::abs (k + j);
                        if (i > demi)
                            i = 2 * demi - i;
                        const auto w = 0.5 + 0.5 * std::cos (constantes::pi * (double) j / (double) (demiNoyau + 1));
                        s += w * puissances[(size_t) i];
                        poids += w;
                    }
                    somme[(size_t) k] += 10.0 * std::log10 (s / poids + 1e-20);
                }
            }

            Transformee fft;
            TamponAligne signal, spectre;
            std::vector<double> fenetre, puissances = std::vector<double> (n / 2 + 1, 0.0);
            double gain = 1.0;
        };

        std::vector<size_t> tramesFortes (const std::vector<float>& x, size_t taille)
        {
            std::vector<double> e;
            for (size_t d = 0; d + n <= taille; d += saut)
                e.push_back (energie (x, d));
            const auto plusForte = e.empty() ? 0.0 : *std::max_element (e.begin(), e.end());
            std::vector<size_t> fortes;
            for (size_t k = 0; k < e.size(); ++k)
                if (e[k] > 1e-4 * plusForte && e[k] > 0.0)
                    fortes.push_back (k);
            return fortes;
        }
    }

    Ecart ecart (const std::vector<float>& a, const std::vector<float>& b, double fs, Lissage lissage)
    {
        const auto taille = std::min (a.size(), b.size());
        const auto fortesA = tramesFortes (a, taille), fortesB = tramesFortes (b, taille);
        std::vector<size_t> communes;
        std::set_intersection (fortesA.begin(), fortesA.end(), fortesB.begin(), fortesB.end(), std::back_inserter (communes));
        Ecart e;
        if (communes.empty())
            return e;
        Cepstre c;
        std::vector<double> sA (n / 2 + 1, 0.0), sB (n / 2 + 1, 0.0);
        for (const auto k : communes)
        {
            c.ajouter (a, k * saut, sA, lissage);
            c.ajouter (b, k * saut, sB, lissage);
        }
        const auto kBas = (size_t) std::ceil (100.0 * (double) n / fs);
        const auto kHaut = (size_t) std::floor (std::min (8000.0, 0.45 * fs) * (double) n / fs);
        std::vector<double> d;
        for (auto k = kBas; k <= kHaut; ++k)
            d.push_back ((sB[k] - sA[k]) / (double) communes.size());
        auto m = 0.0;
        for (const auto v : d)
            m += v / (double) d.size();
        auto q = 0.0;
        for (size_t i = 0; i < d.size(); ++i)
        {
            q += (d[i] - m) * (d[i] - m);
            if (std::abs (d[i] - m) > e.plusGrandDb)
            {
                e.plusGrandDb = std::abs (d[i] - m);
                e.frequencePlusGrand = (double) (kBas + i) * fs / (double) n;
            }
        }
        e.efficaceDb = std::sqrt (q / (double) d.size());
        e.premiereCase = (double) kBas * fs / (double) n;
        e.largeurCase = fs / (double) n;
        for (const auto v : d)
            e.courbe.push_back (v - m);
        return e;
    }
}
