#include "Texture.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Saturation : les petits signaux gagnent sqrt(k), les grands restent sous 1 / sqrt(k).
    float saturer (float v, float d) noexcept
    {
        const auto k = 30.0f * d * d + 1.0f;
        const auto s = std::tanh (k * v) / std::sqrt (k);
        return v + (s - v) * std::min (5.0f * d, 1.0f);
    }
}

void Texture::preparer (double sampleRate, int numChannels)
{
    crush.preparer (numChannels);
    sousLEau.preparer (sampleRate, numChannels);
    compensation.preparer (sampleRate);
    drive = ecrasement = immersion = poids = 0.0f;
    puissanceAvant = puissanceApres = 0.0;
}

void Texture::debutEchantillon (int i, const ValeursLissees& v) noexcept
{
    drive = v.drive;
    ecrasement = v.crush;
    immersion = v.eau;

    crush.horloge (ecrasement);
    sousLEau.debutEchantillon (i, immersion);

    // L'anneau compte aussi : son changement de niveau est compensé avec le reste.
    poids = std::min (4.0f * std::max ({ v.ring, drive, ecrasement, immersion }), 1.0f);
    puissanceAvant = puissanceApres = 0.0;
}

float Texture::traiter (int canal, float avantAnneau, float v) noexcept
{
    puissanceAvant += (double) avantAnneau * avantAnneau;

    if (drive > seuilEtage)
        v = saturer (v, drive);
    if (ecrasement > seuilEtage)
        v = crush.traiter (canal, v, ecrasement);
    if (immersion > seuilEtage)
        v = sousLEau.traiter (canal, v, immersion);

    puissanceApres += (double) v * v;

    if (poids > 0.0f)
        v *= (compensation.gain() - 1.0f) * poids + 1.0f;
    return v;
}

void Texture::finEchantillon() noexcept
{
    sousLEau.finEchantillon();
    compensation.mettreAJour (puissanceAvant, puissanceApres, poids);
}
