#include "TransformeeNormalisee.h"
#include "engine/maths/TamponAligne.h"
#include "engine/spectral/Transformee.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    // La transformée discrète directe, en double : la référence.
    std::vector<double> directe (const std::vector<float>& x)
    {
        const auto n = (int) x.size();
        std::vector<double> cosinus ((size_t) n), sinus ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            cosinus[(size_t) i] = std::cos (2.0 * M_PI * i / n);
            sinus[(size_t) i] = std::sin (2.0 * M_PI * i / n);
        }
        std::vector<double> X ((size_t) n + 2);
        for (int k = 0; k <= n / 2; ++k)
        {
            double re = 0.0, im = 0.0;
            for (int j = 0; j < n; ++j)
            {
                const auto i = (size_t) ((long) k * j % n);
                re += (double) x[(size_t) j] * cosinus[i];
                im -= (double) x[(size_t) j] * sinus[i];
            }
            X[(size_t) (2 * k)] = re;
            X[(size_t) (2 * k + 1)] = im;
        }
        return X;
    }
}

// Les tailles du moteur (analyse à 2048 et 4096, estimateur à 1024 et 2048) dans les deux
// réalisations : chaque case, y compris 0, N/4 et N/2 et celles de la fin de la séparation
// vectorisée, à l'arrondi de la simple précision près, et l'aller-retour rend N fois le signal
// (le signal lui-même par la paire normalisée).
TEST (Transformee, CommeLaTransformeeDirecteEtAllerRetour)
{
    std::mt19937 gen (7);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    for (const auto fabrique : { Transformee::Fabrique {}, transformeeNormalisee })
        for (const auto ordre : { 10, 11, 12 })
        {
            Transformee t;
            t.preparer (ordre, fabrique);
            const auto n = t.taille();
            std::vector<float> x ((size_t) n);
            for (auto& v : x)
                v = d (gen);
            const auto attendu = directe (x);

            TamponAligne signal, spectre;
            signal.allouer ((size_t) n);
            spectre.allouer ((size_t) n + 2);
            std::copy (x.begin(), x.end(), signal.begin());
            t.avant (signal.data(), spectre.data());

            // Somme de N termes d'ordre 1 : des erreurs d'arrondi de l'ordre de log2 N · 2^−24 · √N.
            const auto tolerance = 1e-4 * std::sqrt ((double) n);
            for (int i = 0; i < n + 2; ++i)
                ASSERT_NEAR (spectre[(size_t) i], attendu[(size_t) i], tolerance)
                    << (i % 2 == 0 ? "réel" : "imaginaire") << " de la case " << i / 2 << ", N = " << n;

            // FFTW ne normalise pas l'inverse.
            const auto echelle = fabrique == nullptr ? (float) n : 1.0f;
            t.inverse (spectre.data(), signal.data());
            for (int j = 0; j < n; ++j)
                ASSERT_NEAR (signal[(size_t) j] / echelle, x[(size_t) j], 1e-5f) << j << ", N = " << n;
        }
}

// La transformée partielle (le cepstre d'un raffinement) : les cases promises, y compris celles
// d'un groupe de quatre commencé et la case N/2, au bit près comme par la transformée entière,
// pour des bornes au bord des groupes et au-delà de N/4.
TEST (Transformee, PartielleCommeEntiereSurLesCasesPromises)
{
    std::mt19937 gen (11);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    Transformee t;
    t.preparer (10);
    const auto n = t.taille();
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = d (gen);

    TamponAligne signal, entiere, partielle;
    signal.allouer ((size_t) n);
    entiere.allouer ((size_t) n + 2);
    partielle.allouer ((size_t) n + 2);
    std::copy (x.begin(), x.end(), signal.begin());
    t.avant (signal.data(), entiere.data());

    for (const auto justes : { 1, 2, 5, 6, 97, 120, n / 4, n / 4 + 3, n / 2 + 1 })
    {
        std::copy (x.begin(), x.end(), signal.begin());
        t.avant (signal.data(), partielle.data(), justes);
        for (int k = 0; k < justes; ++k)
            for (const auto i : { 2 * k, 2 * k + 1 })
                ASSERT_EQ (partielle[(size_t) i], entiere[(size_t) i]) << "case " << k << ", " << justes << " promises";
        ASSERT_EQ (partielle[(size_t) n], entiere[(size_t) n]) << justes << " promises";
    }
}
