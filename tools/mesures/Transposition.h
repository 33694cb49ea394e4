#pragma once

#include <vector>

// Un signal mono passé dans le moteur par blocs de 512, latence retirée : la sortie est alignée sur
// l'entrée et de même longueur. Sans JUCE.
namespace transposition
{
    std::vector<float> parLeMoteur (const std::vector<float>& x, double fs, double pitch, double formant);
}
