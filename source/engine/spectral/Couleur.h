#pragma once

#include "Regions.h"

#include <algorithm>
#include <vector>

// La couleur de chaque case de destination, exp (enveloppe lue en e / φ), et le blanchiment de
// chaque case source, 1 / exp (enveloppe) : une région déplacée perd la couleur de sa source et
// prend celle de sa destination, étirée par le rapport de formant φ.
class Couleur
{
public:
    void preparer (int tailleTrame);   // alloue

    // enveloppe : en népers, N/2 + 1 cases.
    void colorer (const float* enveloppe, float phi) noexcept;

    // Pour chaque destination, la case de l'entrée où sa couleur est lue (e / φ, la plus proche) :
    // l'image stéréo y reste attachée à l'enveloppe. Refait seulement quand φ change.
    void placerLectures (float phi) noexcept;

    // Le gain de la case source k d'une région qui part en e : un partiel seul garde son niveau ;
    // ailleurs, le blanchiment de sa source par la couleur de sa destination, au plus au plafond de
    // la région.
    float gainCase (const Regions::Region& region, int k, int e) const noexcept
    {
        if (region.seul)
            return 1.0f;
        return std::min (region.plafond (k), blanchiment[(std::size_t) k] * couleur[(std::size_t) e]);
    }

    const float* couleurs() const noexcept      { return couleur.data(); }
    const float* blanchiments() const noexcept  { return blanchiment.data(); }
    const int* casesLues() const noexcept       { return caseLue.data(); }

private:
    int demi = 0;
    std::vector<float> couleur, blanchiment;
    std::vector<int> caseLue;
    float phiLu = 0.0f;
};
