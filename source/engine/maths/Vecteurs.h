#pragma once

#include <algorithm>

#include <emmintrin.h>

// Sommes et arrondis sur des tableaux de flottants, au rythme des trames.
namespace vecteurs
{
    // Σ re² + im² (im facultatif) en double, et le plus grand re si maximum est donné. Quatre sommes
    // et quatre maxima partiels : une seule chaîne de 1025 additions bridait la boucle (le maximum
    // ne dépend pas de l'ordre, la somme change à l'arrondi du double près).
    inline double energie (const float* re, const float* im, int n, float* maximum = nullptr) noexcept
    {
        double somme[4] = {};
        float plusGrand[4] = {};
        int k = 0;
        for (; k + 3 < n; k += 4)
            for (int j = 0; j < 4; ++j)
            {
                const auto a = (double) re[k + j], b = im != nullptr ? (double) im[k + j] : 0.0;
                somme[j] += a * a + b * b;
                plusGrand[j] = std::max (plusGrand[j], re[k + j]);
            }
        for (; k < n; ++k)
        {
            const auto a = (double) re[k], b = im != nullptr ? (double) im[k] : 0.0;
            somme[0] += a * a + b * b;
            plusGrand[0] = std::max (plusGrand[0], re[k]);
        }
        if (maximum != nullptr)
            *maximum = std::max (std::max (plusGrand[0], plusGrand[1]), std::max (plusGrand[2], plusGrand[3]));
        return (somme[0] + somme[1]) + (somme[2] + somme[3]);
    }

    // L'entier le plus proche, à mi-chemin loin de zéro (comme lround), quatre à la fois.
    inline __m128i arrondir (__m128 x) noexcept
    {
        const auto entier = _mm_cvttps_epi32 (x);
        const auto reste = _mm_sub_ps (x, _mm_cvtepi32_ps (entier));
        const auto haut = _mm_castps_si128 (_mm_cmpge_ps (reste, _mm_set1_ps (0.5f)));
        const auto bas = _mm_castps_si128 (_mm_cmple_ps (reste, _mm_set1_ps (-0.5f)));
        return _mm_add_epi32 (_mm_sub_epi32 (entier, haut), bas);   // un masque plein vaut −1
    }
}
