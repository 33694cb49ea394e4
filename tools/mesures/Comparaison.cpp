#include "Comparaison.h"
#include "Hauteur.h"

#include "engine/maths/Pi.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace comparaison
{
    namespace
    {
        double dB (double lineaire) { return 20.0 * std::log10 (std::max (lineaire, 1.0e-12)); }

        double efficace (const std::vector<float>& x, size_t debut, size_t n)
        {
            double s = 0.0;
            for (size_t i = debut; i < debut + n; ++i)
                s += (double) x[i] * x[i];
            return std::sqrt (s / (double) std::max<size_t> (n, 1));
        }
    }

    Mesures mesurer (const std::vector<float>& a, const std::vector<float>& b, double fs)
    {
        Mesures m;
        m.niveauA = dB (efficace (a, 0, a.size()));
        m.niveauB = dB (efficace (b, 0, b.size()));

        constexpr int ordre = 11;
        constexpr size_t n = 1 << ordre, pas = n / 4;
        // Les trames où les deux signaux sont à moins de 40 dB de leur trame la plus forte.
        std::vector<double> eA, eB;
        for (size_t d = 0; d + n <= a.size(); d += pas)
        {
            eA.push_back (efficace (a, d, n));
            eB.push_back (efficace (b, d, n));
        }
        const auto maxA = eA.empty() ? 0.0 : *std::max_element (eA.begin(), eA.end());
        const auto maxB = eB.empty() ? 0.0 : *std::max_element (eB.begin(), eB.end());

        juce::dsp::FFT fft (ordre);
        std::vector<float> fenetre (n), ta (2 * n), tb (2 * n);
        for (size_t i = 0; i < n; ++i)
            fenetre[i] = (float) (0.5 - 0.5 * std::cos (2.0 * constantes::pi * (double) i / (double) n));

        double sommeDistance = 0.0;
        int trames = 0;
        for (size_t k = 0; k < eA.size(); ++k)
        {
            if (eA[k] < maxA * 0.01 || eB[k] < maxB * 0.01)
                continue;
            const auto d = k * pas;
            std::fill (ta.begin(), ta.end(), 0.0f);
            std::fill (tb.begin(), tb.end(), 0.0f);
            for (size_t i = 0; i < n; ++i)
            {
                ta[i] = a[d + i] * fenetre[i];
                tb[i] = b[d + i] * fenetre[i];
            }
            fft.performFrequencyOnlyForwardTransform (ta.data());
            fft.performFrequencyOnlyForwardTransform (tb.data());
            // Plancher à −80 dB sous la plus forte des deux trames : le bruit de fond ne compte pas.
            const auto plancher = (double) std::max (*std::max_element (ta.begin(), ta.begin() + n / 2 + 1),
                                                     *std::max_element (tb.begin(), tb.begin() + n / 2 + 1)) * 1.0e-4;
            double s = 0.0;
            for (size_t i = 0; i <= n / 2; ++i)
            {
                const auto e = dB (ta[i] + plancher) - dB (tb[i] + plancher);
                s += e * e;
            }
            sommeDistance += std::sqrt (s / (double) (n / 2 + 1));
            ++trames;
        }
        m.hauteurA = hauteur::f0 (a, fs);
        m.hauteurB = hauteur::f0 (b, fs);
        m.distance = trames > 0 ? sommeDistance / trames : 0.0;
        return m;
    }


    double ecartEnveloppeLongTerme (const std::vector<float>& a, const std::vector<float>& b, double fs)
    {
        constexpr int ordre = 11;
        constexpr size_t n = 1 << ordre, pas = n / 4;
        const auto taille = std::min (a.size(), b.size());
        std::vector<double> eA, eB;
        for (size_t d = 0; d + n <= taille; d += pas)
        {
            eA.push_back (efficace (a, d, n));
            eB.push_back (efficace (b, d, n));
        }
        if (eA.empty())
            return 0.0;
        const auto maxA = *std::max_element (eA.begin(), eA.end());
        const auto maxB = *std::max_element (eB.begin(), eB.end());

        juce::dsp::FFT fft (ordre);
        std::vector<float> fenetre (n), ta (2 * n), tb (2 * n);
        for (size_t i = 0; i < n; ++i)
            fenetre[i] = (float) (0.5 - 0.5 * std::cos (2.0 * constantes::pi * (double) i / (double) n));
        std::vector<double> pA (n / 2 + 1, 0.0), pB (n / 2 + 1, 0.0);
        for (size_t k = 0; k < eA.size(); ++k)
        {
            if (eA[k] < maxA * 0.01 || eB[k] < maxB * 0.01)
                continue;
            std::fill (ta.begin(), ta.end(), 0.0f);
            std::fill (tb.begin(), tb.end(), 0.0f);
            for (size_t i = 0; i < n; ++i)
            {
                ta[i] = a[k * pas + i] * fenetre[i];
                tb[i] = b[k * pas + i] * fenetre[i];
            }
            fft.performFrequencyOnlyForwardTransform (ta.data());
            fft.performFrequencyOnlyForwardTransform (tb.data());
            for (size_t i = 0; i <= n / 2; ++i)
            {
                pA[i] += (double) ta[i] * ta[i];
                pB[i] += (double) tb[i] * tb[i];
            }
        }

        // Bandes d'un tiers d'octave : chacune couvre plusieurs harmoniques, la hauteur n'y compte plus.
        std::vector<double> ecarts;
        const auto haut = std::min (8000.0, 0.45 * fs);
        for (auto centre = 100.0; centre * std::exp2 (1.0 / 6.0) <= haut; centre *= std::exp2 (1.0 / 3.0))
        {
            const auto kBas = (size_t) std::ceil (centre * std::exp2 (-1.0 / 6.0) * (double) n / fs);
            const auto kHaut = (size_t) std::floor (centre * std::exp2 (1.0 / 6.0) * (double) n / fs);
            double sA = 0.0, sB = 0.0;
            for (auto i = kBas; i <= kHaut; ++i)
            {
                sA += pA[i];
                sB += pB[i];
            }
            ecarts.push_back (10.0 * std::log10 (std::max (sB, 1e-30) / std::max (sA, 1e-30)));
        }
        auto moyenne = 0.0;
        for (auto e : ecarts)
            moyenne += e / (double) ecarts.size();
        auto somme = 0.0;
        for (auto e : ecarts)
            somme += (e - moyenne) * (e - moyenne);
        return std::sqrt (somme / (double) ecarts.size());
    }
}
