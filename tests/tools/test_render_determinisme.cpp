#include "commun/Signaux.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

// Deux processus, la même entrée, les mêmes réglages : les mêmes octets. Des plans de FFT choisis
// en mesurant le temps changeaient d'un lancement à l'autre, et avec eux le rendu.
namespace
{
    struct Cas
    {
        const char* nom;
        std::vector<const char*> reglages;
    };

    class RenduDeterministe : public ::testing::TestWithParam<Cas>
    {
    protected:
        void SetUp() override
        {
            dossier = juce::File::createTempFile ("ondrise-determinisme");
            dossier.createDirectory();
            entree = dossier.getChildFile ("voix.wav");
            ecrireVoix();
        }
        void TearDown() override { dossier.deleteRecursively(); }

        // Des harmoniques d'une fondamentale qui ondule, et du souffle : des pics que le
        // chemin spectral déplace de trame en trame, comme ceux d'une voix.
        void ecrireVoix()
        {
            constexpr double frequence = 48000.0;
            constexpr int longueur = 72000;
            constexpr auto deuxPi = juce::MathConstants<double>::twoPi;
            juce::AudioBuffer<float> buffer (2, longueur);
            for (int c = 0; c < 2; ++c)
            {
                const auto souffle = signaux::bruit (longueur, 20u + (unsigned) c, 0.02f);
                auto phase = 0.0;
                for (int i = 0; i < longueur; ++i)
                {
                    const auto f0 = (140.0 + 3.0 * c) * (1.0 + 0.02 * std::sin (deuxPi * 5.0 * i / frequence));
                    phase += deuxPi * f0 / frequence;
                    auto x = 0.0;
                    for (int h = 1; h <= 20; ++h)
                        x += std::sin (h * phase) / h;
                    buffer.setSample (c, i, (float) (0.2 * x) + souffle[(std::size_t) i]);
                }
            }
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> ecrivain (
                wav.createWriterFor (entree.createOutputStream().release(), frequence, 2, 32, {}, 0));
            ASSERT_NE (ecrivain, nullptr);
            ecrivain->writeFromAudioSampleBuffer (buffer, 0, longueur);
        }

        int lancer (juce::StringArray args)
        {
            args.insert (0, ONDRISE_RENDER);
            juce::ChildProcess processus;
            if (! processus.start (args, juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut))
                return -1;
            processus.readAllProcessOutput();
            processus.waitForProcessToFinish (60000);
            return (int) processus.getExitCode();
        }

        juce::File rendre (const juce::String& nom, const std::vector<const char*>& reglages,
                           const juce::StringArray& enPlus = {})
        {
            const auto sortie = dossier.getChildFile (nom);
            juce::StringArray args { entree.getFullPathName(), "-o", sortie.getFullPathName(), "--bits", "32f" };
            for (const auto* r : reglages)
                args.add (r);
            args.addArray (enPlus);
            EXPECT_EQ (lancer (args), 0) << args.joinIntoString (" ");
            return sortie;
        }

        juce::File dossier, entree;
    };
}

TEST_P (RenduDeterministe, DeuxProcessusMemesOctets)
{
    const auto& cas = GetParam();
    const auto a = rendre ("a.wav", cas.reglages);
    const auto b = rendre ("b.wav", cas.reglages);
    ASSERT_TRUE (a.existsAsFile());
    ASSERT_GT (a.getSize(), 72000 * 2 * 4);
    EXPECT_TRUE (a.hasIdenticalContentTo (b));
}

// L'état sauvé, rechargé par deux autres processus, rend encore les mêmes octets que le rendu
// qui l'a sauvé.
TEST_P (RenduDeterministe, EtatRechargeMemesOctets)
{
    const auto& cas = GetParam();
    const auto etat = dossier.getChildFile ("reglages.etat");
    const auto original = rendre ("original.wav", cas.reglages, { "--save-state", etat.getFullPathName() });
    ASSERT_TRUE (etat.existsAsFile());

    const auto a = rendre ("a.wav", {}, { "--state", etat.getFullPathName() });
    const auto b = rendre ("b.wav", {}, { "--state", etat.getFullPathName() });
    EXPECT_TRUE (a.hasIdenticalContentTo (b));
    EXPECT_TRUE (a.hasIdenticalContentTo (original));
}

INSTANTIATE_TEST_SUITE_P (Rendus, RenduDeterministe,
                          ::testing::Values (Cas { "quinte", { "--param", "pitch=7" } },
                                             Cas { "robot", { "--character", "robot" } },
                                             Cas { "descente_formant", { "--param", "pitch=-7", "--param", "formant=-5" } }),
                          [] (const auto& essai) { return std::string (essai.param.nom); });
