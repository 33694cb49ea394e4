#include "Crush.h"

#include "Lissage.h"

#include <algorithm>
#include <cmath>

void Crush::preparer (int numChannels)
{
    tenues.assign ((std::size_t) numChannels, 0.0f);
    compteur = 0.0;
    captureCourante = false;
}

void Crush::horloge (float c) noexcept
{
    const auto tenue = 24.0 * (double) c * c + 1.0;
    compteur += 1.0;
    captureCourante = compteur >= tenue;
    if (captureCourante)
        compteur -= tenue;
    if (c > seuilEtage)
        nbNiveaux = std::exp2 (15.0f - 12.0f * c);
}

float Crush::traiter (int canal, float v, float c) noexcept
{
    auto& tenue = tenues[(std::size_t) canal];
    if (captureCourante)
        tenue = std::round (v * nbNiveaux) / nbNiveaux;
    return v + (tenue - v) * std::min (5.0f * c, 1.0f);
}
