#include "Limiteur.h"

#include <algorithm>
#include <cmath>

namespace micro
{
    namespace
    {
        constexpr int masque = 127;

        // Sinus cardinal fenêtré (Kaiser, β = 6) sur ±16 échantillons.
        double noyau (double tau)
        {
            constexpr double beta = 6.0, pi = 3.14159265358979323846;
            const auto u = tau / 16.0;
            if (std::abs (u) >= 1.0)
                return 0.0;
            const auto sinc = tau == 0.0 ? 1.0 : std::sin (pi * tau) / (pi * tau);
            return sinc * std::cyl_bessel_i (0.0, beta * std::sqrt (1.0 - u * u)) / std::cyl_bessel_i (0.0, beta);
        }
    }

    void Limiteur::preparer (double sampleRate, int canauxVoulus)
    {
        nombreCanaux = std::clamp (canauxVoulus, 1, canauxMax);
        plafond = (float) std::pow (10.0, plafondDb / 20.0);
        // Remontée vers 1 en 80 ms : assez lente pour ne pas moduler la voix au rythme de sa hauteur.
        remontee = 1.0 - std::exp (-1.0 / (0.08 * sampleRate));
        for (int k = 0; k < 3; ++k)
        {
            // La phase k + 1 quarts après l'échantillon m : les points m − 15 … m + 16, gain 1 en continu.
            double total = 0.0;
            for (int j = 0; j < points; ++j)
                total += noyau (j - (demiFiltre - 1) - (k + 1) / 4.0);
            for (int j = 0; j < points; ++j)
                phases[(size_t) k][(size_t) j] = (float) (noyau (j - (demiFiltre - 1) - (k + 1) / 4.0) / total);
        }
        for (auto& e : entrees)
            e.assign (taille, 0.0f);
        requis.assign (taille, 1.0f);
        minima.assign (taille, 1.0f);
        reinitialiser();
    }

    void Limiteur::reinitialiser() noexcept
    {
        for (auto& e : entrees)
            std::fill (e.begin(), e.end(), 0.0f);
        std::fill (requis.begin(), requis.end(), 1.0f);
        std::fill (minima.begin(), minima.end(), 1.0f);
        ecriture = 0;
        sousUn = 0;
        somme = rampe;
        enveloppe = 1.0;
        creteAvant = 0.0f;
    }

    // La plus grande valeur absolue reconstruite sur [m, m + 1[, m = position − demiFiltre, tous canaux.
    float Limiteur::crete (int position) const noexcept
    {
        const auto m = position - demiFiltre;
        auto c = 0.0f;
        for (int canal = 0; canal < nombreCanaux; ++canal)
        {
            const auto& x = entrees[canal];
            c = std::max (c, std::abs (x[(size_t) (m & masque)]));
            for (const auto& h : phases)
            {
                auto y = 0.0f;
                for (int j = 0; j < points; ++j)
                    y += h[(size_t) j] * x[(size_t) ((m - (demiFiltre - 1) + j) & masque)];
                c = std::max (c, std::abs (y));
            }
        }
        return c;
    }

    void Limiteur::traiter (float* const* canaux, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const auto t = ecriture;
            for (int c = 0; c < nombreCanaux; ++c)
                entrees[c][(size_t) (t & masque)] = canaux[c][i];

            // Le gain que demande l'échantillon m : sa crête et celles de part et d'autre.
            const auto m = t - demiFiltre;
            const auto c = crete (t);
            const auto pire = std::max (c, creteAvant);
            creteAvant = c;
            requis[(size_t) (m & masque)] = pire > plafond ? plafond / pire : 1.0f;

            // Le plus petit gain demandé de j − tenue à j + rampe − 1 + tenue…
            const auto j = m - (rampe - 1) - tenue;
            auto plusPetit = 1.0f;
            for (int k = j - tenue; k <= m; ++k)
                plusPetit = std::min (plusPetit, requis[(size_t) (k & masque)]);
            const auto sortant = minima[(size_t) ((j - rampe) & masque)];
            minima[(size_t) (j & masque)] = plusPetit;

            // … moyenné sur rampe échantillons : une rampe qui atteint le fond à la crête, jamais au-dessus
            // de ce que demande aucun échantillon qu'elle couvre.
            somme += (double) plusPetit - (double) sortant;
            sousUn += (plusPetit < 1.0f ? 1 : 0) - (sortant < 1.0f ? 1 : 0);
            if (sousUn == 0)
                somme = rampe;
            const auto gain = sousUn == 0 ? 1.0 : somme / rampe;
            enveloppe = std::min (gain, enveloppe + (1.0 - enveloppe) * remontee);
            if (gain == 1.0 && enveloppe > 1.0 - 1.0e-6)
                enveloppe = 1.0;

            for (int canal = 0; canal < nombreCanaux; ++canal)
            {
                const auto x = entrees[canal][(size_t) (j & masque)];
                canaux[canal][i] = enveloppe == 1.0 ? x : (float) (enveloppe * x);
            }
            ecriture = (ecriture + 1) & masque;
        }
    }
}
