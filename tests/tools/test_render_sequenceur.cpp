#include "commun/Signaux.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

// ondrise-render mène le séquenceur comme un hôte qui joue depuis le temps 0 (ou reste arrêté).
namespace
{
    constexpr double frequence = 44100.0;
    const auto stutter = "1,0,0;1,0,0;0,0,0;1,0,0;1,0,0;0,0,0;1,0,0;1,0,0;1,0,0;1,0,0;0,0,0;1,0,0;0,0,0;1,0,0;1,0,0;1,0,0";

    struct CasRendu
    {
        double tempo;
        bool arrete;
    };

    class RenduSequence : public ::testing::TestWithParam<CasRendu>
    {
    protected:
        void SetUp() override
        {
            dossier = juce::File::createTempFile ("ondrise-render-sequence");
            dossier.createDirectory();
        }
        void TearDown() override { dossier.deleteRecursively(); }

        std::vector<float> rendre (const std::vector<float>& x, juce::StringArray options)
        {
            const auto entree = dossier.getChildFile ("entree.wav"), sortie = dossier.getChildFile ("sortie.wav");
            {
                juce::WavAudioFormat wav;
                std::unique_ptr<juce::AudioFormatWriter> ecrivain (
                    wav.createWriterFor (entree.createOutputStream().release(), frequence, 1, 32, {}, 0));
                const float* canaux[] = { x.data() };
                ecrivain->writeFromFloatArrays (canaux, 1, (int) x.size());
            }

            options.insert (0, ONDRISE_RENDER);
            options.insert (1, entree.getFullPathName());
            options.addArray ({ "-o", sortie.getFullPathName(), "--bits", "32f" });
            juce::ChildProcess processus;
            if (! processus.start (options))
                return {};
            processus.readAllProcessOutput();
            processus.waitForProcessToFinish (60000);
            if (processus.getExitCode() != 0)
                return {};

            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (sortie));
            std::vector<float> y ((size_t) lecteur->lengthInSamples);
            float* canaux[] = { y.data() };
            lecteur->read (canaux, 1, 0, (int) y.size());
            return y;
        }

        juce::File dossier;
    };
}

// Le motif « Stutter » rendu : silence sur les pas 2, 5, 10 et 12 au tempo demandé, la latence
// compensée par l'outil ; un hôte arrêté fait tourner le séquenceur seul, depuis le temps 0.
TEST_P (RenduSequence, PasMuetsAuTempoDemande)
{
    const auto cas = GetParam();
    const auto L = 0.25 * 60.0 / cas.tempo * frequence;
    const auto entree = signaux::bruit ((int) (16 * L) + 100, 21u);

    juce::StringArray options { "--pattern", stutter, "--tempo", juce::String (cas.tempo), "--block", "441",
                                "--param", "sequence=on", "--param", "gate=100", "--param", "douceur=0" };
    if (cas.arrete)
        options.add ("--stopped");
    const auto sortie = rendre (entree, options);
    ASSERT_EQ (sortie.size(), entree.size());

    constexpr int marge = 600;   // l'enveloppe de 1 ms y tombe sous −110 dB
    for (int k = 0; k < 16; ++k)
    {
        const auto debut = (int) std::ceil (k * L) + marge, n = (int) (L) - 2 * marge;
        const auto niveau = signaux::rms (sortie, debut, n) / signaux::rms (entree, debut, n);
        if (k == 2 || k == 5 || k == 10 || k == 12)
            EXPECT_LT (niveau, 1e-5) << "pas " << k;
        else
            EXPECT_NEAR (signaux::decibels (niveau), 0.0, 1e-3) << "pas " << k;
    }
}

INSTANTIATE_TEST_SUITE_P (Rendu, RenduSequence,
                          ::testing::Values (CasRendu { 120.0, false }, CasRendu { 90.0, false }, CasRendu { 90.0, true },
                                             CasRendu { 171.0, true }));
