#include "Anneau.h"

void Anneau::preparer (double) noexcept {}

float Anneau::facteur (float, float) noexcept
{
    return 1.0f;
}
