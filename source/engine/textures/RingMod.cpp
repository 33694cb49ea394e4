#include "RingMod.h"

#include "engine/Bornes.h"
#include "engine/Lissage.h"
#include "engine/maths/Pi.h"

#include <cmath>

void RingMod::preparer (double sr) noexcept
{
    sampleRate = sr;
    reinitialiser();
}

// Divisé par la valeur efficace du modulant s r + (1 − r) : une voix sans rapport avec le
// sinus garde son niveau à tous les réglages.
float RingMod::facteurPour (float sinus, float r) noexcept
{
    const auto reste = 1.0f - r;
    return (sinus * r + reste) / std::sqrt (0.5f * r * r + reste * reste);
}

float RingMod::facteur (float freqRing, float quantite) noexcept
{
    const auto f = borner (freqRing, bornesReglages.min.freqRing, bornesReglages.max.freqRing);
    sinus.regler (constantes::deuxPi * (double) f / sampleRate);
    const auto s = sinus.avancer();
    // Sous le seuil, le facteur n'est pas appliqué.
    if (quantite <= seuilEtage)
        return 1.0f;
    return facteurPour ((float) s, quantite);
}
