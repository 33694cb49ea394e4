#include "engine/Trigo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

// atan2 sur des couples de tous signes et de toutes grandeurs relatives (dont les axes, la
// diagonale et les zéros signés), comparée au double : en unités du dernier rang du résultat.
TEST (Trigo, ArcTangente2BorneeSurTousLesQuadrants)
{
    auto pire = 0.0;
    const auto essayer = [&] (float y, float x)
    {
        const auto exact = std::atan2 ((double) y, (double) x);
        const auto approche = trigo::arcTangente2 (y, x);
        if (exact == 0.0)
        {
            ASSERT_EQ (approche, 0.0f) << y << ", " << x;
            ASSERT_EQ (std::signbit (approche), std::signbit (exact)) << y << ", " << x;
            return;
        }
        const auto ulp = std::ldexp (1.0, std::ilogb ((float) exact) - 23);
        pire = std::max (pire, std::abs ((double) approche - exact) / ulp);
    };

    std::mt19937 gen (3);
    std::uniform_real_distribution<float> angle (-3.2f, 3.2f), echelle (-30.0f, 30.0f);
    for (int i = 0; i < 2000000; ++i)
    {
        const auto a = angle (gen);
        const auto r = std::exp2 (echelle (gen));
        essayer (r * std::sin (a), r * std::cos (a));
    }
    for (const auto y : { 0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, -1e30f })
        for (const auto x : { 0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, -1e30f })
            if (x != 0.0f || y != 0.0f)
                essayer (y, x);
    EXPECT_LE (pire, 3.0);
    std::printf ("arc tangente : %.3f ulp au plus\n", pire);
    EXPECT_EQ (trigo::arcTangente2 (0.0f, 0.0f), 0.0f);
}

// Sinus et cosinus sur −2π..2π (un flottant sur 61, de 1e−6 à 2π, des deux signes) : écart absolu,
// le résultat valant au plus 1 (un ulp vaut alors 6e−8 ; près des zéros, l'écart relatif n'a pas
// de sens).
TEST (Trigo, SinusCosinusBornesSurDeuxTours)
{
    auto pireSinus = 0.0, pireCosinus = 0.0;
    std::uint32_t debut, fin;
    const auto petit = 1e-6f, deuxPi = 6.2832f;
    std::memcpy (&debut, &petit, sizeof debut);
    std::memcpy (&fin, &deuxPi, sizeof fin);
    for (const auto signe : { 1.0f, -1.0f })
        for (auto i = debut; i <= fin; i += 61)
        {
            float x;
            std::memcpy (&x, &i, sizeof x);
            x *= signe;
            float s, c;
            trigo::sinusCosinus (x, s, c);
            pireSinus = std::max (pireSinus, std::abs ((double) s - std::sin ((double) x)));
            pireCosinus = std::max (pireCosinus, std::abs ((double) c - std::cos ((double) x)));
        }
    EXPECT_LE (pireSinus, 1.2e-7);
    EXPECT_LE (pireCosinus, 1.2e-7);
    std::printf ("sinus : %.3g, cosinus : %.3g au plus\n", pireSinus, pireCosinus);
}
