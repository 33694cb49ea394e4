#pragma once

#include <cmath>

// Arc tangente et sinus-cosinus en simple précision, sans la bibliothèque C : une fois par pic et
// par trame (la fréquence vraie, la rotation de sa région). Des polynômes courts, en ligne, plus
// rapides que les appels, et les mêmes octets sur toutes les plateformes (les bibliothèques C de
// Linux et de Windows diffèrent d'un ulp, de quoi faire basculer le décalage entier d'une région).
// Écart mesuré par les tests : voir test_trigo.cpp.
namespace trigo
{
    constexpr double piDouble = 3.14159265358979323846;

    // atan2 (y, x) dans −π..π, avec les signes des zéros de la bibliothèque C.
    inline float arcTangente2 (float y, float x) noexcept
    {
        const auto ay = std::fabs (y), ax = std::fabs (x);
        const auto inverse = ay > ax;
        const auto grand = inverse ? ay : ax, petit = inverse ? ax : ay;
        const auto a = grand > 0.0f ? petit / grand : 0.0f;   // 0..1

        // Au-dessus de tan (π/8), atan a = π/4 + atan ((a − 1) / (a + 1)).
        const auto reduit = a > 0.41421356f;
        const auto t = reduit ? (a - 1.0f) / (a + 1.0f) : a;
        const auto z = t * t;
        auto p = 8.05374449538e-2f;
        p = p * z - 1.38776856032e-1f;
        p = p * z + 1.99777106478e-1f;
        p = p * z - 3.33329491539e-1f;
        // Les quadrants en double : π arrondi en flottant coûtait jusqu'à trois ulp.
        auto r = (double) (p * z * t + t);
        if (reduit)
            r += 0.25 * piDouble;
        if (inverse)
            r = 0.5 * piDouble - r;
        if (std::signbit (x))
            r = piDouble - r;
        return (float) (std::signbit (y) ? -r : r);
    }

    // Pour |x| jusqu'à quelques milliers : x réduit à ±π/4 par π/4 en trois morceaux.
    inline void sinusCosinus (float x, float& sinus, float& cosinus) noexcept
    {
        constexpr float quatreSurPi = 1.27323954473516f;
        constexpr float morceau1 = 0.78515625f, morceau2 = 2.4187564849853515625e-4f,
                        morceau3 = 3.77489497744594108e-8f;
        const auto ax = std::fabs (x);
        auto j = (int) (ax * quatreSurPi);
        j += j & 1;
        const auto y = (float) j;
        const auto z = ((ax - y * morceau1) - y * morceau2) - y * morceau3;
        const auto zz = z * z;

        auto ps = -1.9515295891e-4f;
        ps = ps * zz + 8.3321608736e-3f;
        ps = ps * zz - 1.6666654611e-1f;
        ps = ps * zz * z + z;
        auto pc = 2.443315711809948e-5f;
        pc = pc * zz - 1.388731625493765e-3f;
        pc = pc * zz + 4.166664568298827e-2f;
        pc = pc * zz * zz - 0.5f * zz + 1.0f;

        // Octant pair 0, 2, 4 ou 6 : en 2 et 6 les polynômes s'échangent ; au-delà de π, les signes.
        const auto octant = j & 7;
        const auto echange = (octant & 2) != 0;
        const auto s = echange ? pc : ps, c = echange ? ps : pc;
        const auto demiTourPasse = octant >= 4;
        sinus = demiTourPasse != std::signbit (x) ? -s : s;
        cosinus = demiTourPasse != echange ? -c : c;
    }
}
