#include "Texture.h"

#include "engine/maths/ExpLog.h"

#include <algorithm>
#include <cmath>

// Saturation : les petits signaux gagnent sqrt(k), les grands restent sous 1 / sqrt(k). Le drive
// lissé ne bouge plus une fois arrivé : k et sa racine ne sont refaits qu'à un changement.
float Texture::saturer (float v, float d) noexcept
{
    if (d != driveSaturation)
    {
        driveSaturation = d;
        kSaturation = 30.0f * d * d + 1.0f;
        racineSaturation = std::sqrt (kSaturation);
        poidsSaturation = std::min (5.0f * d, 1.0f);
    }
    const auto s = explog::tangenteHyperboliqueSur (kSaturation * v, racineSaturation);
    return v + (s - v) * poidsSaturation;
}

// Deux canaux : le gain instantané du plus fort vaut pour les deux. Saturés chacun de son côté, le
// plus fort s'écrasait plus que l'autre, et l'équilibre de la paire se resserrait ; un canal muet
// le reste. Deux canaux égaux sortent comme un seul.
void Texture::saturer (float* voix, int numChannels, float d) noexcept
{
    auto* fort = numChannels > 1 && std::abs (voix[1]) > std::abs (voix[0]) ? voix + 1 : voix;
    const auto x = *fort, y = saturer (x, d);
    for (int c = 0; c < numChannels; ++c)
        if (voix + c != fort)
            voix[c] = voix[c] == x ? y : voix[c] * (y / x);
    *fort = y;
}

void Texture::preparer (double sampleRate, int numChannels)
{
    crush.preparer (numChannels);
    sousLEau.preparer (sampleRate, numChannels);
    compensation.preparer (sampleRate);
}

void Texture::reinitialiser() noexcept
{
    crush.reinitialiser();
    sousLEau.reinitialiser();
    compensation.reinitialiser();
}

void Texture::traiter (int i, const ValeursLissees& v, const float* avantRing, float* voix, int numChannels) noexcept
{
    // Le Ring Mod compte aussi : son changement de niveau est compensé avec le reste.
    const auto poids = std::min (4.0f * std::max ({ v.ring, v.drive, v.crush, v.eau }), 1.0f);

    auto puissanceAvant = 0.0;
    for (int c = 0; c < numChannels; ++c)
        puissanceAvant += (double) avantRing[c] * avantRing[c];
    if (v.drive > seuilEtage)
        saturer (voix, numChannels, v.drive);

    crush.traiter (voix, numChannels, v.crush);
    sousLEau.traiter (i, voix, numChannels, v.eau);

    auto puissanceApres = 0.0;
    for (int c = 0; c < numChannels; ++c)
    {
        puissanceApres += (double) voix[c] * voix[c];
        if (poids > 0.0f)
            voix[c] *= (compensation.gain() - 1.0f) * poids + 1.0f;
    }
    compensation.mettreAJour (puissanceAvant, puissanceApres, poids);
}
