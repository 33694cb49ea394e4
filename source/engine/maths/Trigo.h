#pragma once

#include "Pi.h"

#include <cmath>

#include <emmintrin.h>

// Arc tangente et sinus-cosinus en simple précision, sans la bibliothèque C : par pic et
// par trame (la fréquence vraie, la rotation de sa région). Des polynômes courts, en ligne, plus
// rapides que les appels, et les mêmes octets sur toutes les plateformes (les bibliothèques C de
// Linux et de Windows diffèrent d'un ulp, de quoi faire basculer le décalage entier d'une région).
// Écart mesuré par les tests : voir test_trigo.cpp.
namespace trigo
{
    // Choix par masque : a où le masque est plein, b ailleurs.
    inline __m128 selon (__m128 masque, __m128 a, __m128 b) noexcept
    {
        return _mm_or_ps (_mm_and_ps (masque, a), _mm_andnot_ps (masque, b));
    }

    inline __m128d selon (__m128d masque, __m128d a, __m128d b) noexcept
    {
        return _mm_or_pd (_mm_and_pd (masque, a), _mm_andnot_pd (masque, b));
    }

    // atan2 (y, x) dans −π..π, quatre à la fois (SSE2), avec les signes des zéros de la
    // bibliothèque C ; entrées finies.
    inline __m128 arcTangente2 (__m128 y, __m128 x) noexcept
    {
        const auto signe = _mm_set1_ps (-0.0f), zero = _mm_setzero_ps(), un = _mm_set1_ps (1.0f);
        const auto ay = _mm_andnot_ps (signe, y), ax = _mm_andnot_ps (signe, x);
        const auto inverse = _mm_cmpgt_ps (ay, ax);
        const auto grand = selon (inverse, ay, ax), petit = selon (inverse, ax, ay);
        const auto a = _mm_and_ps (_mm_cmpgt_ps (grand, zero), _mm_div_ps (petit, grand));   // 0..1

        // Au-dessus de tan (π/8), atan a = π/4 + atan ((a − 1) / (a + 1)).
        const auto reduit = _mm_cmpgt_ps (a, _mm_set1_ps (0.41421356f));
        const auto t = selon (reduit, _mm_div_ps (_mm_sub_ps (a, un), _mm_add_ps (a, un)), a);
        const auto z = _mm_mul_ps (t, t);
        auto p = _mm_set1_ps (8.05374449538e-2f);
        p = _mm_sub_ps (_mm_mul_ps (p, z), _mm_set1_ps (1.38776856032e-1f));
        p = _mm_add_ps (_mm_mul_ps (p, z), _mm_set1_ps (1.99777106478e-1f));
        p = _mm_sub_ps (_mm_mul_ps (p, z), _mm_set1_ps (3.33329491539e-1f));
        const auto r = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (p, z), t), t);

        // Les quadrants en double : π arrondi en flottant coûtait jusqu'à trois ulp. Les masques
        // de 32 bits doublés en masques de 64.
        const auto gauche = _mm_castsi128_ps (_mm_srai_epi32 (_mm_castps_si128 (x), 31));
        const auto quadrants = [] (__m128d d, __m128d masqueReduit, __m128d masqueInverse, __m128d masqueGauche)
        {
            d = selon (masqueReduit, _mm_add_pd (d, _mm_set1_pd (0.25 * constantes::pi)), d);
            d = selon (masqueInverse, _mm_sub_pd (_mm_set1_pd (0.5 * constantes::pi), d), d);
            d = selon (masqueGauche, _mm_sub_pd (_mm_set1_pd (constantes::pi), d), d);
            return _mm_cvtpd_ps (d);
        };
        const auto bas = [] (__m128 m) { return _mm_castps_pd (_mm_unpacklo_ps (m, m)); };
        const auto haut = [] (__m128 m) { return _mm_castps_pd (_mm_unpackhi_ps (m, m)); };
        const auto r01 = quadrants (_mm_cvtps_pd (r), bas (reduit), bas (inverse), bas (gauche));
        const auto r23 = quadrants (_mm_cvtps_pd (_mm_movehl_ps (r, r)), haut (reduit), haut (inverse), haut (gauche));
        return _mm_xor_ps (_mm_movelh_ps (r01, r23), _mm_and_ps (signe, y));
    }

    // Sinus et cosinus, quatre à la fois (SSE2), pour |x| jusqu'à quelques milliers : x réduit à
    // ±π/4 par π/4 en trois morceaux.
    inline void sinusCosinus (__m128 x, __m128& sinus, __m128& cosinus) noexcept
    {
        const auto signe = _mm_set1_ps (-0.0f);
        const auto ax = _mm_andnot_ps (signe, x);
        auto j = _mm_cvttps_epi32 (_mm_mul_ps (ax, _mm_set1_ps (1.27323954473516f)));   // 4 / π
        j = _mm_add_epi32 (j, _mm_and_si128 (j, _mm_set1_epi32 (1)));
        const auto y = _mm_cvtepi32_ps (j);
        auto z = _mm_sub_ps (ax, _mm_mul_ps (y, _mm_set1_ps (0.78515625f)));
        z = _mm_sub_ps (z, _mm_mul_ps (y, _mm_set1_ps (2.4187564849853515625e-4f)));
        z = _mm_sub_ps (z, _mm_mul_ps (y, _mm_set1_ps (3.77489497744594108e-8f)));
        const auto zz = _mm_mul_ps (z, z);

        auto ps = _mm_set1_ps (-1.9515295891e-4f);
        ps = _mm_add_ps (_mm_mul_ps (ps, zz), _mm_set1_ps (8.3321608736e-3f));
        ps = _mm_sub_ps (_mm_mul_ps (ps, zz), _mm_set1_ps (1.6666654611e-1f));
        ps = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (ps, zz), z), z);
        auto pc = _mm_set1_ps (2.443315711809948e-5f);
        pc = _mm_sub_ps (_mm_mul_ps (pc, zz), _mm_set1_ps (1.388731625493765e-3f));
        pc = _mm_add_ps (_mm_mul_ps (pc, zz), _mm_set1_ps (4.166664568298827e-2f));
        pc = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (_mm_mul_ps (pc, zz), zz), _mm_mul_ps (_mm_set1_ps (0.5f), zz)),
                         _mm_set1_ps (1.0f));

        // Octant pair 0, 2, 4 ou 6 : en 2 et 6 les polynômes s'échangent ; au-delà de π, les signes.
        const auto bit = [&] (int b) { return _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (j, _mm_set1_epi32 (b)), _mm_set1_epi32 (b))); };
        const auto echange = bit (2), demiTourPasse = bit (4);
        const auto negatif = _mm_castsi128_ps (_mm_srai_epi32 (_mm_castps_si128 (x), 31));
        sinus = _mm_xor_ps (selon (echange, pc, ps), _mm_and_ps (signe, _mm_xor_ps (demiTourPasse, negatif)));
        cosinus = _mm_xor_ps (selon (echange, ps, pc), _mm_and_ps (signe, _mm_xor_ps (demiTourPasse, echange)));
    }

    // Ramène quatre phases dans −π..π, par la partie entière (un reste flottant coûte bien plus) :
    // la troncature, moins 1 sous zéro, exacte pour les phases du chemin spectral, loin de 2^31.
    inline __m128 replier (__m128 x) noexcept
    {
        const auto deuxPi = _mm_set1_ps ((float) constantes::deuxPi);
        const auto v = _mm_div_ps (_mm_add_ps (x, _mm_set1_ps ((float) constantes::pi)), deuxPi);
        auto entier = _mm_cvtepi32_ps (_mm_cvttps_epi32 (v));
        entier = _mm_sub_ps (entier, _mm_and_ps (_mm_cmpgt_ps (entier, v), _mm_set1_ps (1.0f)));
        return _mm_sub_ps (x, _mm_mul_ps (deuxPi, entier));
    }
}
