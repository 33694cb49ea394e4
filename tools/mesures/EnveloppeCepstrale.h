#pragma once

#include <vector>

// L'écart de timbre à long terme de deux rendus alignés : enveloppes cepstrales (40 coefficients)
// de trames de 2048 échantillons, moyennées en dB sur les trames où les deux signaux sont à moins de
// 40 dB de leur plus forte ; leur différence de 100 Hz à 8 kHz (ou 0,45 × la fréquence), niveau
// moyen retiré. Une transposition qui garde les formants la laisse basse. Sans JUCE.
namespace enveloppeCepstrale
{
    struct Ecart
    {
        double efficaceDb = 0.0;    // moyenne quadratique sur les cases
        double plusGrandDb = 0.0;   // la plus grande case, en valeur absolue
        double frequencePlusGrand = 0.0;
    };
    Ecart ecart (const std::vector<float>& a, const std::vector<float>& b, double fs);
}
