#pragma once

#include <cstddef>
#include <vector>

// Oscillateur en dents de scie du robot, écrit à chaque échantillon dans son anneau de N.
// Il tourne sans cesse : engager le robot ne redémarre jamais l'onde.
class Porteuse
{
public:
    void preparer (int tailleTrame, double sampleRate);      // alloue
    void echantillon (double note, int position) noexcept;

    const std::vector<float>& anneau() const noexcept { return echantillons; }

    static double frequence (double note) noexcept;

private:
    std::vector<float> echantillons;
    double sampleRate = 44100.0;
    double phase = 0.0;   // 0..1
};
