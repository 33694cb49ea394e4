#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

// Ce que les canaux d'une trame décident ensemble : les pics, leurs régions et leurs rotations,
// l'enveloppe. Une seule fois par trame, quel que soit le nombre de canaux : chaque case de chaque
// canal subit alors la même rotation et le même gain, et garde l'écart de phase et de niveau que
// les canaux avaient à l'entrée. Tout est dimensionné en préparation.
struct DecisionsSpectrales
{
    // Deux canaux : leur magnitude réunie, leur côté (G − D) / 2, les énergies du côté et du
    // milieu de chaque case, et pour chaque destination la case de l'entrée où sa couleur est lue
    // (refaite quand le rapport de formant change).
    std::vector<float> magnitudeLiee, coteReel, coteImaginaire, energieCote, energieMilieu;
    std::vector<int> caseLue;
    float phiLu = 0.0f;
    std::vector<float> enveloppe, blanchiment, rotationPrecedente, rotationCourante;   // N/2 + 1 chacun
    std::vector<int> pics;                                                           // jusqu'à N/2 + 1

    void preparer (int tailleTrame)    // alloue
    {
        const auto cases = (std::size_t) tailleTrame / 2 + 1;
        for (auto* tableau : tableaux())
            tableau->assign (cases, 0.0f);
        pics.assign (cases, 0);
        caseLue.assign (cases, 0);
        phiLu = 0.0f;
    }

    // Aucune rotation héritée : la prochaine trame part de zéro. Sans rien allouer.
    void oublier() noexcept
    {
        for (auto* tableau : tableaux())
            std::fill (tableau->begin(), tableau->end(), 0.0f);
        std::fill (pics.begin(), pics.end(), 0);
    }

private:
    std::array<std::vector<float>*, 9> tableaux() noexcept
    {
        return { &magnitudeLiee, &coteReel, &coteImaginaire, &energieCote, &energieMilieu,
                 &enveloppe, &blanchiment, &rotationPrecedente, &rotationCourante };
    }
};
