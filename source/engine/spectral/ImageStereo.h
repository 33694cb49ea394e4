#pragma once

#include "AnalyseCommune.h"
#include "CanalSpectral.h"
#include "Couleur.h"

#include <cstddef>

// L'image d'une paire liée : une case déplacée garde son image (côté / milieu), sauf si elle porte
// plus de quatre fois (12 dB) le côté que l'entrée avait à sa destination, ou si la couleur la
// relève de plus de 40 dB : ce n'était alors qu'un fond (bruit propre à chaque canal, arrondi) sous
// la voix qu'elle rejoint, et son image, recolorée au niveau de la voix, l'aurait élargie. Elle
// prend alors celle de sa destination, lue où sa couleur est lue ; le milieu ne change jamais.
class ImageStereo
{
public:
    // Une case source i qui part en e avec ce gain de couleur : ses deux canaux (gRe… : en entrée
    // ceux de l'analyse), tels qu'ils partiront.
    static void corrigerCase (const CanalSpectral& g, const CanalSpectral& d, const AnalyseCommune& commune,
                              const Couleur& couleur, std::size_t i, std::size_t e, float gain,
                              float& gRe, float& gIm, float& dRe, float& dIm) noexcept;

private:
    static constexpr float coteAdmis = 4.0f;
    static constexpr float gainFiable = 100.0f;
};

// Une case qui ne peut garder son image prend celle de sa destination : son côté devient
// milieu × (côté / milieu) lu à la destination. G − Δ et D + Δ, Δ = ancien côté − nouveau, gardent
// le milieu. Le côté / milieu en i au-delà de quatre fois celui de la case lue se compare en
// énergies et sans division ; une case lue sans milieu n'a pas d'image à donner. En ligne : elle sert
// à chaque case des régions d'une paire.
inline void ImageStereo::corrigerCase (const CanalSpectral& g, const CanalSpectral& d, const AnalyseCommune& commune,
                                       const Couleur& couleur, std::size_t i, std::size_t e, float gain,
                                       float& gRe, float& gIm, float& dRe, float& dIm) noexcept
{
    const auto* cote = commune.energieCote.data();
    const auto* milieu = commune.energieMilieu.data();
    const auto lue = (std::size_t) couleur.casesLues()[e];
    const auto tropLarge = cote[i] * milieu[lue] > coteAdmis * coteAdmis * cote[lue] * milieu[i];
    if (milieu[lue] > 0.0f && (tropLarge || gain > gainFiable))
    {
        const auto mRe = 0.5f * (gRe + dRe), mIm = 0.5f * (gIm + dIm);
        const auto lRe = 0.5f * (g.reel[lue] + d.reel[lue]), lIm = 0.5f * (g.imaginaire[lue] + d.imaginaire[lue]);
        const auto cRe = commune.coteReel[lue], cIm = commune.coteImaginaire[lue];
        const auto imageRe = (cRe * lRe + cIm * lIm) / milieu[lue];
        const auto imageIm = (cIm * lRe - cRe * lIm) / milieu[lue];
        const auto deltaRe = commune.coteReel[i] - (mRe * imageRe - mIm * imageIm);
        const auto deltaIm = commune.coteImaginaire[i] - (mRe * imageIm + mIm * imageRe);
        gRe -= deltaRe;
        gIm -= deltaIm;
        dRe += deltaRe;
        dIm += deltaIm;
    }
}

