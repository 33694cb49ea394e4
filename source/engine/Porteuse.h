#pragma once

#include <cstddef>
#include <vector>

// Oscillateur en dents de scie du robot, écrit à chaque échantillon dans son anneau de N.
class Porteuse
{
public:
    void preparer (int tailleTrame, double sampleRate);      // alloue
    void echantillon (double note, int position) noexcept;

    const std::vector<float>& anneau() const noexcept { return echantillons; }

private:
    std::vector<float> echantillons;
};
