#include "commun/Rendu.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

// Rendus en lot : mêmes réglages pour chaque fichier, en parallèle, un échec n'arrête pas les autres.
namespace
{
    class RenduLot : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            dossier = juce::File::createTempFile ("ondrise-lot");
            dossier.createDirectory();
        }
        void TearDown() override { dossier.deleteRecursively(); }

        juce::File ecrireWav (const juce::String& nom, int canaux, int longueur, unsigned graine)
        {
            return rendu::ecrireWav (dossier.getChildFile (nom), canaux, longueur, graine);
        }

        static juce::AudioBuffer<float> lireWav (const juce::File& fichier) { return rendu::lireWav (fichier); }
        static int lancer (juce::StringArray args, juce::String* sortie = nullptr) { return rendu::lancer (args, sortie); }

        // mix 0 : la sortie est l'entrée fois le gain, sans dépendre du chemin spectral.
        const juce::StringArray reglages { "--param", "mix=0", "--param", "sortie=-6", "--bits", "32f" };
        juce::File dossier;
    };
}

// Un fichier illisible et une sortie en double échouent, chacun sur sa ligne ; les autres sont rendus.
TEST_F (RenduLot, UnEchecNArretePasLesAutres)
{
    juce::StringArray args;
    juce::Array<juce::File> bons;
    for (int i = 0; i < 4; ++i)
        bons.add (ecrireWav ("voix" + juce::String (i) + ".wav", 1 + i % 2, 20000 + 1000 * i, 20u + (unsigned) i));
    const auto texte = dossier.getChildFile ("texte.wav");
    texte.replaceWithText ("pas du son");
    const auto doublon = ecrireWav ("autre/voix0.wav", 1, 3000, 90u);

    for (const auto& f : bons)
        args.add (f.getFullPathName());
    args.add (texte.getFullPathName());
    args.add (doublon.getFullPathName());
    const auto sorties = dossier.getChildFile ("rendus");
    args.addArray ({ "--output-dir", sorties.getFullPathName(), "-j", "3" });
    args.addArray (reglages);

    juce::String message;
    EXPECT_NE (lancer (args, &message), 0) << message;
    EXPECT_TRUE (message.contains (juce::String::fromUTF8 ("échec  texte.wav"))) << message;
    EXPECT_TRUE (message.contains ("illisible")) << message;
    EXPECT_TRUE (message.contains (juce::String::fromUTF8 ("même sortie"))) << message;
    EXPECT_TRUE (message.contains ("2 fichier(s) sur 6")) << message;

    const auto gain = std::pow (10.0f, -6.0f / 20.0f);
    for (const auto& f : bons)
    {
        const auto a = lireWav (f), b = lireWav (sorties.getChildFile (f.getFileName()));
        ASSERT_EQ (b.getNumChannels(), a.getNumChannels()) << f.getFileName();
        ASSERT_EQ (b.getNumSamples(), a.getNumSamples()) << f.getFileName();
        // le gain de sortie glisse depuis 0 dB au départ : on le lit une fois posé
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 15000; i < a.getNumSamples(); i += 7)
                ASSERT_NEAR (b.getSample (c, i), a.getSample (c, i) * gain, 1e-4f) << f.getFileName() << " " << i;
        EXPECT_TRUE (message.contains ("ok     " + f.getFileName())) << message;
    }
    EXPECT_EQ (sorties.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4) << "ni temporaire ni sortie d'un échec";
    EXPECT_EQ (lireWav (sorties.getChildFile ("voix0.wav")).getNumSamples(), 20000) << "le doublon n'a pas écrasé le premier";
}

// Rendu en lot et rendu seul donnent les mêmes octets, quel que soit le nombre de rendus parallèles.
TEST_F (RenduLot, MemesOctetsQuUnRenduSeul)
{
    juce::StringArray entrees;
    for (int i = 0; i < 3; ++i)
        entrees.add (ecrireWav ("v" + juce::String (i) + ".wav", 2, 9000, 40u + (unsigned) i).getFullPathName());

    for (const auto* taches : { "1", "3" })
    {
        const auto sorties = dossier.getChildFile (juce::String ("lot") + taches);
        auto args = entrees;
        args.addArray ({ "--output-dir", sorties.getFullPathName(), "-j", taches });
        args.addArray (reglages);
        ASSERT_EQ (lancer (args), 0);

        for (const auto& e : entrees)
        {
            const juce::File entree (e);
            const auto seul = dossier.getChildFile ("seul-" + entree.getFileName());
            auto un = juce::StringArray { e, "-o", seul.getFullPathName() };
            un.addArray (reglages);
            ASSERT_EQ (lancer (un), 0);

            juce::MemoryBlock attendu, obtenu;
            seul.loadFileAsData (attendu);
            sorties.getChildFile (entree.getFileName()).loadFileAsData (obtenu);
            EXPECT_GT (attendu.getSize(), 9000u);
            EXPECT_EQ (attendu, obtenu) << e << " -j " << taches;
        }
    }
}

// Une sortie qui serait une entrée est refusée et l'entrée reste intacte ; les usages contradictoires
// sont refusés d'une ligne, avant tout rendu.
TEST_F (RenduLot, RefusDeLUsage)
{
    const auto a = ecrireWav ("a.wav", 1, 4000, 7u), b = ecrireWav ("b.wav", 1, 4000, 8u);
    const auto ea = a.getFullPathName(), eb = b.getFullPathName();

    juce::String message;
    EXPECT_NE (lancer ({ ea, eb, "--output-dir", dossier.getFullPathName() }, &message), 0);
    EXPECT_TRUE (message.contains (juce::String::fromUTF8 ("serait un fichier d'entrée"))) << message;
    EXPECT_EQ (lireWav (a).getNumSamples(), 4000);
    EXPECT_EQ (lireWav (b).getNumSamples(), 4000);
    EXPECT_EQ (dossier.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);

    const auto sorties = dossier.getChildFile ("rendus").getFullPathName();
    const std::pair<juce::StringArray, const char*> cas[] = {
        { { ea, eb, "-o", dossier.getChildFile ("x.wav").getFullPathName() }, "--output-dir" },
        { { ea, "-o", dossier.getChildFile ("x.wav").getFullPathName(), "--output-dir", sorties }, "pas les deux" },
        { { ea, eb, "--output-dir", sorties, "-j", "0" }, "-j" },
        { { ea, eb, "--output-dir", sorties, "--save-state", dossier.getChildFile ("e").getFullPathName() }, "--save-state" },
        { { ea, eb, "--output-dir", sorties, "--param", "pitch=99" }, "-24" },
    };
    for (const auto& [args, indice] : cas)
    {
        EXPECT_NE (lancer (args, &message), 0) << args.joinIntoString (" ");
        EXPECT_TRUE (message.contains (indice)) << message;
        EXPECT_EQ (juce::StringArray::fromLines (message.trim()).size(), 1) << message;
        EXPECT_FALSE (dossier.getChildFile ("rendus").getChildFile ("a.wav").exists()) << args.joinIntoString (" ");
    }
}
