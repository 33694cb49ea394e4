#include "ImageStereo.h"

#include <algorithm>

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
    for (const auto& region : decisions.regions)
        for (int k = region.debut; k <= region.fin; ++k)
        {
            const auto i = (std::size_t) k;
            const auto e = (std::size_t) (k + region.decalage);
            const auto gain = decisions.gainCase (region, k, (int) e);
            auto gRe = g.reel[i], gIm = g.imaginaire[i], dRe = d.reel[i], dIm = d.imaginaire[i];
            corrigerCase (g, d, commune, decisions.couleur, i, e, gain, gRe, gIm, dRe, dIm);
            reels[0][i] = gRe;
            imaginaires[0][i] = gIm;
            reels[1][i] = dRe;
            imaginaires[1][i] = dIm;
        }
}
