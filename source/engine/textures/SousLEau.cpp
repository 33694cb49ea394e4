#include "SousLEau.h"

#include "engine/Lissage.h"
#include "engine/maths/Pi.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double frequenceOndulation = 0.8;
    // un tirage par septième de seconde, compté en mises à jour de 16 échantillons
    constexpr double intervalleHasard = 0.0625 / 7.0;
    constexpr int periodeMiseAJour = 16;
    constexpr int masque = SousLEau::longueurLigne - 1;
}

void SousLEau::preparer (double sr, int numChannels)
{
    sampleRate = sr;
    ondulation.regler (constantes::deuxPi * frequenceOndulation / sampleRate);
    filtres.resize ((std::size_t) numChannels);
    lignes.assign ((std::size_t) numChannels, std::vector<float> ((std::size_t) longueurLigne));
    reinitialiser();
}

void SousLEau::reinitialiser() noexcept
{
    std::fill (filtres.begin(), filtres.end(), Filtre {});
    for (auto& ligne : lignes)
        std::fill (ligne.begin(), ligne.end(), 0.0f);
    b0 = 1.0f;
    b1 = b2 = a1 = a2 = 0.0f;
    frequenceCoupure = 16000.0f;
    ecriture = 0;
    ondulation.remettre();
    retardEchantillons = 0.0;
    gargouille = cible = 0.0f;
    decompte = 0;
}

void SousLEau::nouveauxCoefficients (float e) noexcept
{
    if (--decompte <= 0)
    {
        decompte = (int) (sampleRate * intervalleHasard);
        graine = graine * 1664525u + 1013904223u;
        cible = (float) ((graine >> 8) & 0xFFFFu) / 65535.0f * 2.0f - 1.0f;
    }
    gargouille += (cible - gargouille) * 0.25f;

    const auto fc = std::clamp (16000.0 * std::pow (0.021875, (double) e) * std::exp2 (0.7 * e * gargouille),
                                40.0, 0.45 * sampleRate);
    const auto resonance = 0.707 + 1.3 * e;

    const auto w0 = constantes::deuxPi * fc / sampleRate;
    const auto alpha = std::sin (w0) / (2.0 * resonance);
    const auto cosinus = std::cos (w0);
    const auto a0 = 1.0 + alpha;
    b0 = (float) ((1.0 - cosinus) / 2.0 / a0);
    b1 = (float) ((1.0 - cosinus) / a0);
    b2 = b0;
    a1 = (float) (-2.0 * cosinus / a0);
    a2 = (float) ((1.0 - alpha) / a0);
    frequenceCoupure = (float) fc;
}

double SousLEau::gainA (double frequence) const noexcept
{
    // |H (e^jω)| = |b0 + b1 z⁻¹ + b2 z⁻²| / |1 + a1 z⁻¹ + a2 z⁻²|, z = e^jω.
    const auto w = constantes::deuxPi * frequence / sampleRate;
    const auto c1 = std::cos (w), s1 = std::sin (w), c2 = std::cos (2.0 * w), s2 = std::sin (2.0 * w);
    const auto nRe = b0 + b1 * c1 + b2 * c2, nIm = -(b1 * s1 + b2 * s2);
    const auto dRe = 1.0 + a1 * c1 + a2 * c2, dIm = -(a1 * s1 + a2 * s2);
    return std::sqrt ((nRe * nRe + nIm * nIm) / (dRe * dRe + dIm * dIm));
}

void SousLEau::traiter (int i, float* v, int numChannels, float e) noexcept
{
    const auto sinus = ondulation.avancer();
    if (e > seuilEtage)
    {
        if (i % periodeMiseAJour == 0)
            nouveauxCoefficients (e);
        // Au creux de l'ondulation, le glouglou peut rendre le retard négatif : la lecture
        // passerait devant l'écriture, dans la voix la plus ancienne de la ligne. On le tient à 0.
        retardEchantillons = std::max (0.0, (sinus + 1.0 + 0.3 * gargouille) * (0.0025 * sampleRate) * e);

        // La lecture, commune aux canaux : la case d'avant et la fraction.
        const auto r = ecriture - retardEchantillons;
        const auto r0 = (int) std::floor (r);
        const auto f = (float) (r - r0);
        for (int canal = 0; canal < numChannels; ++canal)
            v[canal] = filtrer (canal, v[canal], r0, f, e);
    }
    ecriture = (ecriture + 1) & masque;
}

float SousLEau::filtrer (int canal, float v, int r0, float f, float e) noexcept
{
    auto& ligne = lignes[(std::size_t) canal];
    ligne[(std::size_t) ecriture] = v;

    const auto avant = ligne[(std::size_t) (r0 & masque)];
    const auto y = avant + (ligne[(std::size_t) ((r0 + 1) & masque)] - avant) * f;

    auto& filtre = filtres[(std::size_t) canal];
    const auto sortie = b0 * y + filtre.z1;
    filtre.z1 = b1 * y - a1 * sortie + filtre.z2;
    filtre.z2 = b2 * y - a2 * sortie;

    return v + std::min (4.0f * e, 1.0f) * (sortie - v);
}
