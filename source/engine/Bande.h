#pragma once

#include "Sequenceur.h"

// Tape Stop / Tape Start : la tête de lecture prend du retard sur l'écriture.
class Bande
{
public:
    void preparer (double sampleRate, int numChannels);      // alloue
    void mettreAJour (const EtatPas& pas) noexcept;
    float lire (int canal, float x) noexcept;
    void avancer() noexcept;
};
