#include "commun/CompteurAllocations.h"
#include "commun/Signaux.h"
#include "shell/OndriseProcessor.h"
#include "shell/Personnages.h"

#include <gtest/gtest.h>

// Après reset(), l'hôte qui reprend sur du silence n'entend que du silence, dès le premier
// échantillon : ni le retard sec, ni les anneaux spectraux, ni les lignes de bande de 4 s, ni
// celles de « Sous l'eau » ne rejouent la voix d'avant. Chaque personnage, dont « Tape Stop »
// qui relit sa ligne à chaque fin de mesure.
class Reinitialisation : public ::testing::TestWithParam<int>
{
};

TEST_P (Reinitialisation, BruitPuisResetPuisSilenceDonneSilence)
{
    constexpr double frequence = 48000.0;
    constexpr int bloc = 480;
    OndriseProcessor p;
    p.prepareToPlay (frequence, bloc);
    p.appliquerPersonnage (GetParam());

    juce::AudioBuffer<float> buffer (2, bloc);
    juce::MidiBuffer midi;
    for (int debut = 0; debut < 4 * (int) frequence; debut += bloc)
    {
        for (int c = 0; c < 2; ++c)
        {
            const auto bruit = signaux::bruit (bloc, (unsigned) (debut + c), 0.8f);
            buffer.copyFrom (c, 0, bruit.data(), bloc);
        }
        p.processBlock (buffer, midi);
    }

    const auto motif = p.lireMotif();
    const auto tempo = p.moteurVoix().tempoCourant();
    {
        const CompteurAllocations compteur;
        p.reset();
        if (CompteurAllocations::disponible())
        {
            EXPECT_EQ (compteur.nombre(), 0u);
        }
    }
    EXPECT_EQ (p.lireMotif(), motif);
    EXPECT_EQ (p.moteurVoix().tempoCourant(), tempo);

    // Deux mesures et demie à 120 BPM : la fin de mesure où « Tape Stop » relit sa ligne y passe.
    for (int debut = 0; debut < 5 * (int) frequence; debut += bloc)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < bloc; ++i)
                ASSERT_EQ (buffer.getSample (c, i), 0.0f) << personnages()[(size_t) GetParam()].nom
                                                          << ", canal " << c << ", échantillon " << debut + i;
    }
}

INSTANTIATE_TEST_SUITE_P (Personnages, Reinitialisation, ::testing::Range (0, nombrePersonnages));
