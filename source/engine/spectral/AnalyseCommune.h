#pragma once

#include "CanalSpectral.h"

#include <vector>

// Ce que les deux canaux d'une paire liée ont en commun à l'analyse : leur magnitude réunie,
// √ Σ (re² + im²), d'où se tirent les pics et l'enveloppe ; leur côté (G − D) / 2 et les
// énergies du côté et du milieu de chaque case, que l'image stéréo lit.
struct AnalyseCommune
{
    std::vector<float> magnitude, coteReel, coteImaginaire, energieCote, energieMilieu;   // N/2 + 1 chacun

    void preparer (int tailleTrame);   // alloue

    // Renvoie la magnitude réunie.
    const float* analyser (const CanalSpectral& g, const CanalSpectral& d) noexcept;
};
