#include "Comparaison.h"
#include "engine/maths/Pi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// La hauteur qu'ondrise-comparer lit à toutes les fréquences d'échantillonnage : une voix grave à
// 192 kHz a une période plus longue qu'une trame de 2048 échantillons, une voix aiguë dépasse 1 kHz.
TEST (Comparer, LaHauteurSeLitATouteFrequence)
{
    for (const double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const double f0 : { 70.0, 150.0, 1200.0 })
        {
            // Une dent de scie limitée à 8 kHz, une seconde.
            std::vector<float> x ((size_t) fs);
            for (size_t i = 0; i < x.size(); ++i)
                for (int k = 1; k * f0 < 8000.0; ++k)
                    x[i] += (float) (0.2 / k * std::sin (2.0 * constantes::pi * k * f0 * (double) i / fs));
            const auto m = comparaison::mesurer (x, x, fs);
            EXPECT_NEAR (1200.0 * std::log2 (m.hauteurA / f0), 0.0, 5.0) << f0 << " Hz à " << fs << " Hz : lu " << m.hauteurA;
        }
}
