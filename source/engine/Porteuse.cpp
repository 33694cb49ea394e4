#include "Porteuse.h"

void Porteuse::preparer (int tailleTrame, double)
{
    echantillons.assign ((std::size_t) tailleTrame, 0.0f);
}

void Porteuse::echantillon (double, int) noexcept {}
