#pragma once

#include <cstdint>
#include <cstring>

// Exponentielle et logarithme naturels en simple précision, sans la bibliothèque C : un polynôme
// sans branche que GCC vectorise dans les boucles du chemin spectral (une exponentielle ou un
// logarithme par case et par trame), et les mêmes octets sur toutes les plateformes. Et la
// tangente hyperbolique qui en découle, pour la saturation (une par échantillon et par canal).
// Écart mesuré sur tout le domaine par les tests : voir test_explog.cpp.
namespace explog
{
    inline std::int32_t bits (float x) noexcept
    {
        std::int32_t i;
        std::memcpy (&i, &x, sizeof i);
        return i;
    }

    inline float flottant (std::int32_t i) noexcept
    {
        float x;
        std::memcpy (&x, &i, sizeof x);
        return x;
    }

    // Domaine : −87 à 88 (au-delà, la borne ; NaN donne la borne basse). e^x = 2^n · e^r, r dans
    // ±ln 2 / 2 ; ln 2 en deux morceaux, le premier exact une fois multiplié par n.
    inline float exponentielle (float x) noexcept
    {
        constexpr float log2e = 1.44269504088896341f;
        constexpr float ln2Haut = 0.693359375f, ln2Bas = -2.12194440e-4f;
        constexpr float arrondisseur = 12582912.0f;   // 1,5 · 2^23 : l'addition arrondit à l'entier
        // Des choix sur valeurs (pas std::min, qui passe par des références) : GCC en fait des
        // instructions min et max, et la boucle appelante reste vectorisable.
        x = ! (x >= -87.0f) ? -87.0f : x;
        x = x > 88.0f ? 88.0f : x;
        const auto n = (x * log2e + arrondisseur) - arrondisseur;
        const auto r = (x - n * ln2Haut) - n * ln2Bas;
        auto p = 1.9875691500e-4f;
        p = p * r + 1.3981999507e-3f;
        p = p * r + 8.3334519073e-3f;
        p = p * r + 4.1665795894e-2f;
        p = p * r + 1.6666665459e-1f;
        p = p * r + 5.0000001201e-1f;
        const auto e = p * (r * r) + r + 1.0f;
        return e * flottant (((std::int32_t) n + 127) << 23);
    }

    // Domaine : les flottants normaux positifs. x = 2^e · m, m dans [√½, √2) ; ln m = ln (1 + f)
    // par un polynôme en f.
    inline float logarithme (float x) noexcept
    {
        constexpr std::int32_t racineDemi = 0x3f3504f3;
        constexpr float ln2Haut = 0.693359375f, ln2Bas = -2.12194440e-4f;
        const auto i = bits (x);
        const auto decale = i - racineDemi;
        const auto e = (float) (decale >> 23);
        const auto f = flottant (i - (decale & ~std::int32_t { 0x7fffff })) - 1.0f;
        const auto f2 = f * f;
        auto p = 7.0376836292e-2f;
        p = p * f - 1.1514610310e-1f;
        p = p * f + 1.1676998740e-1f;
        p = p * f - 1.2420140846e-1f;
        p = p * f + 1.4249322787e-1f;
        p = p * f - 1.6668057665e-1f;
        p = p * f + 2.0000714765e-1f;
        p = p * f - 2.4999993993e-1f;
        p = p * f + 3.3333331174e-1f;
        const auto y = f * f2 * p + e * ln2Bas - 0.5f * f2;
        return (f + y) + e * ln2Haut;
    }

    // tanh x / d, d > 0, en une seule division : tanh x = (1 − e^−2|x|) / (1 + e^−2|x|), signe de x,
    // le diviseur joint au dénominateur (la saturation divise par √k à chaque échantillon). Sous
    // |x| = 1/4, où la soustraction perdrait des chiffres, la série de Taylor jusqu'à x^9 (reste
    // sous 1e−8 relatif).
    inline float tangenteHyperboliqueSur (float x, float d) noexcept
    {
        const auto ax = x < 0.0f ? -x : x;
        const auto t = exponentielle (-2.0f * ax);
        const auto z = ax * ax;
        auto p = 62.0f / 2835.0f;
        p = p * z - 17.0f / 315.0f;
        p = p * z + 2.0f / 15.0f;
        p = p * z - 1.0f / 3.0f;
        const auto pres = p * z * ax + ax;
        const auto proche = ax < 0.25f;
        const auto r = (proche ? pres : 1.0f - t) / (proche ? d : (1.0f + t) * d);
        return x < 0.0f ? -r : r;
    }

    inline float tangenteHyperbolique (float x) noexcept
    {
        return tangenteHyperboliqueSur (x, 1.0f);
    }
}
