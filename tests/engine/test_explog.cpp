#include "engine/maths/ExpLog.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <utility>

namespace
{
    float depuisBits (std::uint32_t i)
    {
        float x;
        std::memcpy (&x, &i, sizeof x);
        return x;
    }

    std::uint32_t versBits (float x)
    {
        std::uint32_t i;
        std::memcpy (&i, &x, sizeof i);
        return i;
    }

    // L'écart en unités du dernier rang du résultat exact arrondi en flottant.
    double ecartUlp (float approche, double exact)
    {
        if (exact == 0.0)
            return approche == 0.0f ? 0.0 : HUGE_VAL;
        const auto ulp = std::ldexp (1.0, std::ilogb ((float) exact) - 23);
        return std::abs ((double) approche - exact) / ulp;
    }

    struct Domaine
    {
        const char* nom;
        float (*approche) (float);
        double (*exact) (double);
        float bas, haut;         // tous les flottants de bas à haut, de pas en pas (motifs binaires)
        std::uint32_t pas;
        double borneUlp;
    };

    // Tous les flottants de bas à haut (de même signe), un motif binaire sur pas, bornes comprises.
    double ecartMax (const Domaine& d, float& pire)
    {
        auto maximum = 0.0;
        auto i = versBits (d.bas);
        const auto dernier = versBits (d.haut);
        const auto croissant = i <= dernier;
        for (;;)
        {
            const auto x = depuisBits (i);
            const auto e = ecartUlp (d.approche (x), d.exact ((double) x));
            if (e > maximum)
            {
                maximum = e;
                pire = x;
            }
            const auto reste = croissant ? dernier - i : i - dernier;
            if (reste == 0)
                return maximum;
            const auto saut = std::min (reste, d.pas);
            i = croissant ? i + saut : i - saut;
        }
    }
}

// L'écart au résultat exact (calculé en double) sur tout le domaine, un motif binaire sur 61, et
// presque tous les flottants là où le polynôme travaille seul (2^n = 1, m = x).
TEST (ExpLog, EcartBorneSurToutLeDomaine)
{
    const auto expExacte = [] (double x) { return std::exp (x); };
    const auto logExact = [] (double x) { return std::log (x); };
    const auto tanhExacte = [] (double x) { return std::tanh (x); };
    // La saturation divise par √k dans la même division (k = 31 : drive à fond) ; à partir de
    // 1e−37, où le quotient est encore un flottant normal (le moteur met les dénormaux à zéro).
    // Borne : les 2,5 ulp de la tangente, un arrondi de plus au dénominateur et celui du quotient.
    const auto tanhSurRacine = [] (float x) { return explog::tangenteHyperboliqueSur (x, std::sqrt (31.0f)); };
    const auto tanhSurRacineExacte = [] (double x) { return std::tanh (x) / (double) std::sqrt (31.0f); };
    const Domaine domaines[] = {
        { "exponentielle, négatifs", explog::exponentielle, expExacte, -87.0f, -0.0f, 61, 1.0 },
        { "exponentielle, positifs", explog::exponentielle, expExacte, 0.0f, 88.0f, 61, 1.0 },
        { "exponentielle, -ln 2 / 2 à -0,001", explog::exponentielle, expExacte, -0.3466f, -0.001f, 3, 1.0 },
        { "exponentielle, 0,001 à ln 2 / 2", explog::exponentielle, expExacte, 0.001f, 0.3466f, 3, 1.0 },
        { "logarithme, normaux positifs", explog::logarithme, logExact, FLT_MIN, FLT_MAX, 61, 1.0 },
        { "logarithme, √½ à √2", explog::logarithme, logExact, 0.70710677f, 1.4142135f, 1, 1.0 },
        { "tangente hyperbolique, négatifs", explog::tangenteHyperbolique, tanhExacte, -20.0f, -0.0f, 61, 2.6 },
        { "tangente hyperbolique, positifs", explog::tangenteHyperbolique, tanhExacte, 0.0f, 20.0f, 61, 2.6 },
        { "tangente hyperbolique, autour de 1/4", explog::tangenteHyperbolique, tanhExacte, 0.24f, 0.27f, 1, 2.6 },
        { "tangente hyperbolique sur √31, négatifs", tanhSurRacine, tanhSurRacineExacte, -20.0f, -1e-37f, 61, 3.5 },
        { "tangente hyperbolique sur √31, positifs", tanhSurRacine, tanhSurRacineExacte, 1e-37f, 20.0f, 61, 3.5 },
        { "tangente hyperbolique sur √31, autour de 1/4", tanhSurRacine, tanhSurRacineExacte, 0.24f, 0.27f, 1, 3.5 },
    };
    for (const auto& d : domaines)
    {
        auto pire = 0.0f;
        const auto ecart = ecartMax (d, pire);
        EXPECT_LE (ecart, d.borneUlp) << d.nom << " : " << ecart << " ulp en x = " << pire;
        std::printf ("%s : %.3f ulp au plus (x = %.9g)\n", d.nom, ecart, (double) pire);
    }
}

// Hors du domaine de l'exponentielle : la borne, jamais un infini ni un NaN qui gagneraient le
// spectre entier.
TEST (ExpLog, ExponentielleBorneeHorsDomaine)
{
    const std::pair<float, float> cas[] = { { 200.0f, 88.0f }, { INFINITY, 88.0f }, { -200.0f, -87.0f },
                                            { -INFINITY, -87.0f }, { NAN, -87.0f } };
    for (const auto& [x, borne] : cas)
        EXPECT_EQ (explog::exponentielle (x), explog::exponentielle (borne)) << x;
    EXPECT_TRUE (std::isfinite (explog::exponentielle (88.0f)));
    EXPECT_GT (explog::exponentielle (-87.0f), 0.0f);
}

// Les valeurs exactes que le chemin spectral rencontre : ln 1 = 0, e^0 = 1.
TEST (ExpLog, ValeursExactes)
{
    EXPECT_EQ (explog::logarithme (1.0f), 0.0f);
    EXPECT_EQ (explog::exponentielle (0.0f), 1.0f);
}
