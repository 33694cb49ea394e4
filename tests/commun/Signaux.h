#pragma once

#include <vector>

// Petits outils de mesure pour les tests audio.
namespace signaux
{
    std::vector<float> sinus (double frequence, double sampleRate, int longueur, float amplitude = 0.5f);
    std::vector<float> bruit (int longueur, unsigned graine, float amplitude = 0.5f);
    double rms (const float* x, int n);
    double rms (const std::vector<float>& x, int debut, int n);
    double decibels (double lineaire);
}
