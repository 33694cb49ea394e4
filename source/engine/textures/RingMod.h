#pragma once

#include "engine/maths/Phaseur.h"

// Ring Mod (modulation en anneau) : un sinus mêlé à une constante, normalisé en valeur efficace.
class RingMod
{
public:
    void preparer (double sampleRate) noexcept;
    void reinitialiser() noexcept { sinus.remettre(); }

    // Avance la phase d'un échantillon et renvoie le facteur m ; quantite : 0..1.
    float facteur (float freqRing, float quantite) noexcept;

    static float facteurPour (float sinus, float quantite) noexcept;

private:
    double sampleRate = 44100.0;
    Phaseur sinus;
};
