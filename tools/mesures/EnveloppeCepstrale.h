#pragma once

#include <vector>

// L'écart de timbre à long terme de deux rendus alignés : enveloppes cepstrales (40 coefficients)
// de trames de 2048 échantillons, moyennées en dB sur les trames où les deux signaux sont à moins de
// 40 dB de leur plus forte ; leur différence de 100 Hz à 8 kHz (ou 0,45 × la fréquence), niveau
// moyen retiré. Une transposition qui garde les formants la laisse basse. Sans JUCE.
//
// Lissée en puissance plutôt qu'en dB (un noyau de Hann de même résolution, ±N/80 cases, sur les
// puissances de chaque trame), l'enveloppe ne voit plus ni les creux entre des partiels plus
// espacés ni le trou sous un fondamental monté : une même voyelle refaite une quinte plus haut
// (mêmes formants) s'écarte de 1,7 à 3,5 dB efficaces de l'entrée en dB, de 0,3 à 1,3 en puissance.
namespace enveloppeCepstrale
{
    enum class Lissage { cepstre, puissance };

    struct Ecart
    {
        double efficaceDb = 0.0;    // moyenne quadratique sur les cases
        double plusGrandDb = 0.0;   // la plus grande case, en valeur absolue
        double frequencePlusGrand = 0.0;
        std::vector<double> courbe;   // b − a, niveau moyen retiré, de premiereCase à la dernière
        double premiereCase = 0.0, largeurCase = 0.0;   // Hz
    };
    Ecart ecart (const std::vector<float>& a, const std::vector<float>& b, double fs, Lissage lissage = Lissage::cepstre);
}
