#include "AnalyseCommune.h"

#include <cmath>

void AnalyseCommune::preparer (int tailleTrame)
{
    const auto cases = (std::size_t) tailleTrame / 2 + 1;
    for (auto* tableau : { &magnitude, &coteReel, &coteImaginaire, &energieCote, &energieMilieu })
        tableau->assign (cases, 0.0f);
}

const float* AnalyseCommune::analyser (const CanalSpectral& g, const CanalSpectral& d) noexcept
{
    for (std::size_t i = 0; i < magnitude.size(); ++i)
    {
        const auto gRe = g.reel[i], gIm = g.imaginaire[i], dRe = d.reel[i], dIm = d.imaginaire[i];
        magnitude[i] = std::sqrt ((gRe * gRe + gIm * gIm) + (dRe * dRe + dIm * dIm));

        const auto cRe = 0.5f * (gRe - dRe), cIm = 0.5f * (gIm - dIm);
        const auto mRe = 0.5f * (gRe + dRe), mIm = 0.5f * (gIm + dIm);
        coteReel[i] = cRe;
        coteImaginaire[i] = cIm;
        energieCote[i] = cRe * cRe + cIm * cIm;
        energieMilieu[i] = mRe * mRe + mIm * mIm;
    }
    return magnitude.data();
}
