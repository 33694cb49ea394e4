#pragma once

// Modulateur en anneau : un sinus mêlé à une constante, normalisé en valeur efficace.
class Anneau
{
public:
    void preparer (double sampleRate) noexcept;

    // Avance la phase d'un échantillon et renvoie le facteur m.
    float facteur (float freqRing, float quantite) noexcept;
};
