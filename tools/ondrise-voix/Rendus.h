#pragma once

#include <vector>

// Les rendus comparés dans un même passage : Ondrise (son moteur, latence retirée) et Rubber Band
// de Debian en ligne de commande, R2 (-2 -F --realtime) et R3 (-3 -F), formants gardés.
namespace rendus
{
    enum class Rendu { ondrise, r2, r3 };

    const char* nom (Rendu r);

    // Mono, même longueur que x. Le formant seul n'est réglable que dans Ondrise : Rubber Band
    // ne le déplace pas en ligne de commande. Lance std::runtime_error si Rubber Band échoue.
    std::vector<float> transposer (Rendu r, const std::vector<float>& x, double fs, double pitch, double formant = 0.0);

    bool rubberBandPresent();
}
