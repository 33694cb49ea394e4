#include "engine/maths/Pi.h"
#include "engine/maths/Trigo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

// atan2 sur des couples de tous signes et de toutes grandeurs relatives (dont les axes, la
// diagonale et les zéros signés), comparée au double : en unités du dernier rang du résultat.
// Les couples passent quatre par quatre, chacun dans sa voie.
TEST (Trigo, ArcTangente2BorneeSurTousLesQuadrants)
{
    std::vector<std::pair<float, float>> couples;
    std::mt19937 gen (3);
    std::uniform_real_distribution<float> angle (-3.2f, 3.2f), echelle (-30.0f, 30.0f);
    for (int i = 0; i < 2000000; ++i)
    {
        const auto a = angle (gen);
        const auto r = std::exp2 (echelle (gen));
        couples.emplace_back (r * std::sin (a), r * std::cos (a));
    }
    for (const auto y : { 0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, -1e30f })
        for (const auto x : { 0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, -1e30f })
            couples.emplace_back (y, x);
    while (couples.size() % 4 != 0)
        couples.emplace_back (1.0f, 2.0f);

    auto pire = 0.0;
    for (std::size_t i = 0; i < couples.size(); i += 4)
    {
        float y[4], x[4], approche[4];
        for (int l = 0; l < 4; ++l)
            std::tie (y[l], x[l]) = couples[i + (std::size_t) l];
        _mm_storeu_ps (approche, trigo::arcTangente2 (_mm_loadu_ps (y), _mm_loadu_ps (x)));
        for (int l = 0; l < 4; ++l)
        {
            const auto exact = std::atan2 ((double) y[l], (double) x[l]);
            if (exact == 0.0)
            {
                ASSERT_EQ (approche[l], 0.0f) << y[l] << ", " << x[l];
                ASSERT_EQ (std::signbit (approche[l]), std::signbit (exact)) << y[l] << ", " << x[l];
                continue;
            }
            const auto ulp = std::ldexp (1.0, std::ilogb ((float) exact) - 23);
            pire = std::max (pire, std::abs ((double) approche[l] - exact) / ulp);
        }
    }
    EXPECT_LE (pire, 3.0);
    std::printf ("arc tangente : %.3f ulp au plus\n", pire);
}

// Sinus et cosinus sur −2π..2π (un flottant sur 61, de 1e−6 à 2π, des deux signes, quatre par
// quatre) : écart absolu, le résultat valant au plus 1 (un ulp vaut alors 6e−8 ; près des zéros,
// l'écart relatif n'a pas de sens).
TEST (Trigo, SinusCosinusBornesSurDeuxTours)
{
    std::vector<float> valeurs;
    std::uint32_t debut, fin;
    const auto petit = 1e-6f, deuxPi = std::nextafter ((float) constantes::deuxPi, 7.0f);
    std::memcpy (&debut, &petit, sizeof debut);
    std::memcpy (&fin, &deuxPi, sizeof fin);
    for (auto i = debut; i <= fin; i += 61)
    {
        float x;
        std::memcpy (&x, &i, sizeof x);
        valeurs.push_back (x);
        valeurs.push_back (-x);
    }
    while (valeurs.size() % 4 != 0)
        valeurs.push_back (1.0f);

    auto pireSinus = 0.0, pireCosinus = 0.0;
    for (std::size_t i = 0; i < valeurs.size(); i += 4)
    {
        __m128 s, c;
        trigo::sinusCosinus (_mm_loadu_ps (valeurs.data() + i), s, c);
        float sinus[4], cosinus[4];
        _mm_storeu_ps (sinus, s);
        _mm_storeu_ps (cosinus, c);
        for (std::size_t v = 0; v < 4; ++v)
        {
            const auto x = (double) valeurs[i + v];
            pireSinus = std::max (pireSinus, std::abs ((double) sinus[v] - std::sin (x)));
            pireCosinus = std::max (pireCosinus, std::abs ((double) cosinus[v] - std::cos (x)));
        }
    }
    EXPECT_LE (pireSinus, 1.2e-7);
    EXPECT_LE (pireCosinus, 1.2e-7);
    std::printf ("sinus : %.3g, cosinus : %.3g au plus\n", pireSinus, pireCosinus);
}
