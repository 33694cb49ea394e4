#include "Crush.h"

#include "engine/Lissage.h"

#include <algorithm>
#include <cmath>

void Crush::preparer (int numChannels)
{
    tenues.resize ((std::size_t) numChannels);
    reinitialiser();
}

void Crush::reinitialiser() noexcept
{
    std::fill (tenues.begin(), tenues.end(), 0.0f);
    compteur = 0.0;
    captureCourante = false;
}

void Crush::traiter (float* v, int numChannels, float c) noexcept
{
    const auto duree = 24.0 * (double) c * c + 1.0;   // échantillons de maintien
    compteur += 1.0;
    captureCourante = compteur >= duree;
    if (captureCourante)
        compteur -= duree;
    if (c <= seuilEtage)
        return;

    // La quantité lissée ne bouge plus une fois arrivée : l'exponentielle n'est refaite qu'à un
    // changement.
    if (c != quantiteNiveaux)
    {
        quantiteNiveaux = c;
        nbNiveaux = std::exp2 (15.0f - 12.0f * c);
    }
    for (int canal = 0; canal < numChannels; ++canal)
    {
        auto& tenue = tenues[(std::size_t) canal];
        if (captureCourante)
            tenue = std::round (v[canal] * nbNiveaux) / nbNiveaux;
        v[canal] += (tenue - v[canal]) * std::min (5.0f * c, 1.0f);
    }
}
