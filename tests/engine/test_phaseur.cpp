#include "engine/maths/Phaseur.h"
#include "engine/maths/Pi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace
{
    constexpr long double deuxPiLong = 2.0L * constantes::piLong;

    struct Cas
    {
        const char* nom;
        double hertz, sampleRate;
        double hertzApres;   // la vitesse après la moitié du parcours
    };
}

// Une minute d'échantillons à chaque vitesse du moteur (l'ondulation de sous l'eau, les bornes du
// Ring Mod, un changement de vitesse) : le sinus du phaseur contre celui de la phase exacte,
// cumulée en précision étendue. L'écart reste loin sous l'ulp du flottant que le moteur en tire
// (6e−8) : le module ramené à 1 à chaque pas ne laisse pas l'erreur grossir.
TEST (Phaseur, SuitLeSinusExactSansDeriver)
{
    const Cas cas[] = {
        { "ondulation, 0,8 Hz à 48 kHz", 0.8, 48000.0, 0.8 },
        { "Ring Mod, 20 Hz à 44,1 kHz", 20.0, 44100.0, 20.0 },
        { "Ring Mod, 5 kHz à 22,05 kHz", 5000.0, 22050.0, 5000.0 },
        { "Ring Mod, 90 puis 3000 Hz à 96 kHz", 90.0, 96000.0, 3000.0 },
    };
    for (const auto& c : cas)
    {
        const auto n = (long) (60.0 * c.sampleRate);
        Phaseur p;
        p.remettre();
        long double phase = 0.0L;
        auto ecart = 0.0;
        for (long i = 0; i < n; ++i)
        {
            const auto hertz = i < n / 2 ? c.hertz : c.hertzApres;
            const auto vitesse = constantes::deuxPi * hertz / c.sampleRate;
            p.regler (vitesse);
            phase = std::fmod (phase + (long double) vitesse, deuxPiLong);
            ecart = std::max (ecart, (double) std::fabs ((long double) p.avancer() - std::sin (phase)));
        }
        EXPECT_LE (ecart, 1e-9) << c.nom;
        std::printf ("%s : écart de crête %.3g\n", c.nom, ecart);
    }
}
