#pragma once

#include "CanalSpectral.h"

#include <array>

// Les attaques de l'entrée (une consonne, un clic, une note qui part), lues dans le saut le plus
// récent de chaque trame : l'énergie de la dérivée du signal (les aigus d'abord) face à celle des
// quatre sauts d'avant. Une voyelle tenue, son vibrato, son trémolo montent bien moins vite.
// Les canaux d'une paire liée n'en font qu'une décision : leurs énergies s'ajoutent.
class DetecteurAttaques
{
public:
    void preparer (int tailleTrame, double sampleRate);
    void oublier() noexcept;

    // Une fois par trame ; l'anneau d'entrée de chaque canal, le plus ancien à la position p. Rend
    // la place de l'attaque dans la trame (dans le dernier saut, N − saut..N − 1), ou −1.
    int examiner (const CanalSpectral* const canaux[], int nombre, int p) noexcept;

private:
    int tailleTrame = 0, saut = 0;
    std::array<double, 4> passe {};   // énergies des quatre derniers sauts
    int rang = 0;
    double niveau = 0.0;              // le plus fort saut récent, qui décroît de 20 dB par seconde
    double declin = 1.0;
};
