#pragma once

#include "Reglages.h"

#include <algorithm>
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

// Un champ des réglages ramené aux bornes du moteur.
inline float borne (const Reglages& r, float Reglages::* champ) noexcept
{
    return borner (r.*champ, bornesReglages.min.*champ, bornesReglages.max.*champ);
}

inline int32_t borne (const Reglages& r, int32_t Reglages::* champ) noexcept
{
    return std::clamp (r.*champ, bornesReglages.min.*champ, bornesReglages.max.*champ);
}

// Une valeur non finie prend le défaut du champ.
inline float borneOuDefaut (const Reglages& r, float Reglages::* champ) noexcept
{
    return bornerOuRepli (r.*champ, bornesReglages.min.*champ, bornesReglages.max.*champ, Reglages {}.*champ);
}
