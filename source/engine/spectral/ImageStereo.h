#pragma once

#include "AnalyseCommune.h"
#include "CanalSpectral.h"
#include "DecisionsSpectrales.h"

#include <array>
#include <cstddef>
#include <vector>

// L'image d'une paire liée : une case déplacée garde son image (côté / milieu), sauf si elle porte
// plus de quatre fois (12 dB) le côté que l'entrée avait à sa destination, ou si la couleur la
// relève de plus de 40 dB : ce n'était alors qu'un fond (bruit propre à chaque canal, arrondi) sous
// la voix qu'elle rejoint, et son image, recolorée au niveau de la voix, l'aurait élargie. Elle
// prend alors celle de sa destination, lue où sa couleur est lue ; le milieu ne change jamais.
class ImageStereo
{
public:
    void preparer (int tailleTrame);   // alloue

    // Les cases sources des régions de chaque canal, telles qu'elles partiront.
    void corriger (const CanalSpectral& g, const CanalSpectral& d, const AnalyseCommune& commune,
                   const DecisionsSpectrales& decisions) noexcept;

    // Une case source i qui part en e avec ce gain de couleur : ses deux canaux (gRe… : en entrée
    // ceux de l'analyse), tels qu'ils partiront.
    static void corrigerCase (const CanalSpectral& g, const CanalSpectral& d, const AnalyseCommune& commune,
                              const Couleur& couleur, std::size_t i, std::size_t e, float gain,
                              float& gRe, float& gIm, float& dRe, float& dIm) noexcept;

    const float* reel (int canal) const noexcept       { return reels[(std::size_t) canal].data(); }
    const float* imaginaire (int canal) const noexcept { return imaginaires[(std::size_t) canal].data(); }

private:
    std::array<std::vector<float>, 2> reels, imaginaires;   // N/2 + 1 chacun
};
