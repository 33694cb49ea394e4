#pragma once

#include <cmath>

// Borne une valeur ; une valeur non finie prend la borne basse (ou le repli donné).
inline float borner (float v, float bas, float haut) noexcept
{
    return ! (v >= bas) ? bas : (v > haut ? haut : v);
}

inline float bornerOuRepli (float v, float bas, float haut, float repli) noexcept
{
    return std::isfinite (v) ? borner (v, bas, haut) : repli;
}
