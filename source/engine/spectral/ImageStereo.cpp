#include "ImageStereo.h"

#include <algorithm>

namespace
{
    constexpr float coteAdmis = 4.0f;
    constexpr float gainFiable = 100.0f;
}

void ImageStereo::preparer (int tailleTrame)
{
    const auto cases = (std::size_t) tailleTrame / 2 + 1;
    for (auto& tableau : reels)
        tableau.assign (cases, 0.0f);
    for (auto& tableau : imaginaires)
        tableau.assign (cases, 0.0f);
}

void ImageStereo::corriger (const CanalSpectral& g, const CanalSpectral& d, const AnalyseCommune& commune,
                            const DecisionsSpectrales& decisions) noexcept
{
    const auto* blanchiment = decisions.couleur.blanchiments();
    const auto* couleur = decisions.couleur.couleurs();
    for (const auto& region : decisions.regions)
        for (int k = region.debut; k <= region.fin; ++k)
        {
            const auto i = (std::size_t) k;
            const auto e = (std::size_t) (k + region.decalage);
            const auto gain = std::min (region.plafond (k), blanchiment[i] * couleur[e]);
            auto gRe = g.reel[i], gIm = g.imaginaire[i], dRe = d.reel[i], dIm = d.imaginaire[i];
            corrigerCase (g, d, commune, decisions.couleur, i, e, gain, gRe, gIm, dRe, dIm);
            reels[0][i] = gRe;
            imaginaires[0][i] = gIm;
            reels[1][i] = dRe;
            imaginaires[1][i] = dIm;
        }
}

// Une case qui ne peut garder son image prend celle de sa destination : son côté devient
// milieu × (côté / milieu) lu à la destination. G − Δ et D + Δ, Δ = ancien côté − nouveau, gardent
// le milieu. Le côté / milieu en i au-delà de quatre fois celui de la case lue se compare en
// énergies et sans division ; une case lue sans milieu n'a pas d'image à donner.
void ImageStereo::corrigerCase (const CanalSpectral& g, const CanalSpectral& d, const AnalyseCommune& commune,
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
