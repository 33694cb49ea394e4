#include "Porte.h"

#include <algorithm>
#include <cmath>

namespace micro
{
    namespace
    {
        double unPole (double secondes, double sampleRate) { return 1.0 - std::exp (-1.0 / (secondes * sampleRate)); }
        double puissance (double db) { return std::pow (10.0, db / 10.0); }
        // Le plus bas que le plancher descend : un micro coupé (zéros) n'ouvre pas sur un souffle.
        constexpr double plancherMin = 1.0e-9;
    }

    void Porte::preparer (double sampleRate, int avance, int blocMax)
    {
        // Ouverte 10 ms avant la voix : le traitement étale l'attaque d'un mot un peu avant elle.
        const auto avantVoix = (int) std::lround (0.010 * sampleRate);
        retard = std::max (0, avance - avantVoix);
        capacite = retard + std::max (1, blocMax);
        gains.assign ((size_t) capacite, (float) fermee);

        coefNiveau = unPole (0.005, sampleRate);
        coefDescente = unPole (0.050, sampleRate);
        monteePlancher = std::pow (10.0, 3.0 / 10.0 / sampleRate);
        // Ouverture en 1 ms, fermeture en 60 ms après 150 ms de tenue.
        pasOuverture = 1.0 / (0.001 * sampleRate);
        coefFermeture = unPole (0.060, sampleRate);
        tenue = (int) std::lround (0.150 * sampleRate);
        // Ouverte à 15 dB au-dessus du bruit, fermée sous 9 dB : l'écart évite le battement au seuil.
        ouvrir = puissance (15.0);
        fermer = puissance (9.0);
        fermee = std::pow (10.0, fermeeDb / 20.0);
        plancher = 1.0;
        reinitialiser();
    }

    void Porte::reinitialiser() noexcept
    {
        std::fill (gains.begin(), gains.end(), (float) fermee);
        ecriture = 0;
        niveau = 0.0;
        gain = fermee;
        ouverte = false;
        tenueRestante = 0;
    }

    void Porte::ecouter (const float* const* sec, int canaux, int n) noexcept
    {
        canaux = std::clamp (canaux, 0, canauxMax);
        for (int i = 0; i < n; ++i)
        {
            auto carre = 0.0;
            for (int c = 0; c < canaux; ++c)
                carre = std::max (carre, (double) sec[c][i] * sec[c][i]);
            niveau += (carre - niveau) * coefNiveau;

            if (niveau < plancher)
                plancher += (niveau - plancher) * coefDescente;
            else
                plancher *= monteePlancher;
            plancher = std::max (plancher, plancherMin);

            if (niveau > plancher * ouvrir)
                ouverte = true;
            if (ouverte && niveau > plancher * fermer)
                tenueRestante = tenue;
            else if (ouverte && --tenueRestante <= 0)
                ouverte = false;

            gain = ouverte ? std::min (1.0, gain + pasOuverture) : std::max (fermee, gain - (gain - fermee) * coefFermeture);
            gains[(size_t) ecriture] = (float) gain;
            ecriture = ecriture + 1 == capacite ? 0 : ecriture + 1;
        }
    }

    void Porte::appliquer (float* const* voix, int canaux, int n) noexcept
    {
        // Les gains écrits par ecouter, retard échantillons plus tôt que les n derniers.
        auto lecture = ecriture - n - retard;
        while (lecture < 0)
            lecture += capacite;
        for (int i = 0; i < n; ++i)
        {
            const auto g = gains[(size_t) lecture];
            if (g != 1.0f)
                for (int c = 0; c < canaux; ++c)
                    voix[c][i] *= g;
            lecture = lecture + 1 == capacite ? 0 : lecture + 1;
        }
    }
}
