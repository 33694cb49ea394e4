#include "Bande.h"

void Bande::preparer (double, int) {}

void Bande::mettreAJour (const EtatPas&) noexcept {}

float Bande::lire (int, float x) noexcept
{
    return x;
}

void Bande::avancer() noexcept {}
