#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// Oscillateur en dents de scie du robot, écrit à chaque échantillon dans son anneau de N tant que
// le robot peut être entendu. Il ne tourne pas au repos : à la relance, l'anneau est rempli d'un
// coup des N − 1 échantillons qu'il aurait écrits à cette note, et la phase reprend où elle était.
class Porteuse
{
public:
    void preparer (int tailleTrame, double sampleRate);      // alloue
    void reinitialiser() noexcept;
    void relancer (double note, int position) noexcept;      // avant l'échantillon à position
    void echantillon (double note, int position) noexcept;

    const std::vector<float>& anneau() const noexcept { return echantillons; }

    static double frequence (double note) noexcept;

private:
    double pas (double note) noexcept;   // avance de phase par échantillon
    void ecrire (double t, int index) noexcept;

    std::vector<float> echantillons;
    double sampleRate = 44100.0;
    double phase = 0.0;   // 0..1
    double notePas = HUGE_VAL, valeurPas = 0.0;
};
