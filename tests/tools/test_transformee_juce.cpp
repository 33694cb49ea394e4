#include "TransformeeJuce.h"
#include "engine/maths/TamponAligne.h"
#include "engine/spectral/AnalyseSynthese.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// La paire de JUCE, point de comparaison des tests et des bancs : les mêmes cases que celle du
// moteur (que ses tests comparent à la transformée directe), un aller-retour qui vaut 1 au lieu de N,
// et un gain d'addition-recouvrement que le moteur mesure en conséquence.
TEST (TransformeeJuce, MemesCasesQueFftwEtAllerRetourUnitaire)
{
    std::mt19937 gen (3);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    for (const auto ordre : { 10, 11, 12 })
    {
        const auto n = 1 << ordre;
        Transformee juce, fftw;
        juce.preparer (ordre, transformeeJuce);
        fftw.preparer (ordre);
        ASSERT_FALSE (juce.parFftw());

        TamponAligne x, signal, spectreJuce, spectreFftw;
        for (auto* t : { &x, &signal })
            t->allouer ((size_t) n);
        for (auto* t : { &spectreJuce, &spectreFftw })
            t->allouer ((size_t) n + 2);
        for (auto& v : x)
            v = d (gen);

        std::copy (x.begin(), x.end(), signal.begin());
        juce.avant (signal.data(), spectreJuce.data());
        std::copy (x.begin(), x.end(), signal.begin());
        fftw.avant (signal.data(), spectreFftw.data());
        // Deux sommes de N termes d'ordre 1, chacune à log2 N · 2^−24 · √N près.
        const auto tolerance = 2e-4 * std::sqrt ((double) n);
        for (int i = 0; i < n + 2; ++i)
            ASSERT_NEAR (spectreJuce[(size_t) i], spectreFftw[(size_t) i], tolerance) << i << ", N = " << n;

        juce.inverse (spectreJuce.data(), signal.data());
        for (int j = 0; j < n; ++j)
            ASSERT_NEAR (signal[(size_t) j], x[(size_t) j], 1e-5f) << j << ", N = " << n;
    }
}

TEST (TransformeeJuce, GainAdditionRecouvrementMesure)
{
    for (const auto ordre : { 11, 12 })
    {
        AnalyseSynthese trame;
        trame.preparer (ordre, transformeeJuce);
        EXPECT_NEAR (trame.gainAdditionRecouvrement(), 1.0f / 3.0f, 1e-6f) << ordre;
    }
}
