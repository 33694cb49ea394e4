#include "commun/Rendu.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// ondrise-attaques : le matériau écrit, et ses mesures sur des cas dont la réponse se calcule.
namespace
{
    juce::String lancer (juce::StringArray args, int& code)
    {
        juce::String texte;
        code = rendu::lancerProgramme (ONDRISE_ATTAQUES, std::move (args), &texte);
        return texte;
    }

    // Le nombre qui suit `avant` dans le texte.
    double nombreApres (const juce::String& texte, const juce::String& avant)
    {
        return texte.fromFirstOccurrenceOf (avant, false, false).trimStart().getDoubleValue();
    }
}

// Les clics comparés à la voyelle seule, sans rien entre eux : la réponse est le clic lui-même, un
// échantillon (0,02 ms à 48 kHz), sans rien devant ni loin de lui.
TEST (OutilAttaques, LeMateriauMesureContreLuiMeme)
{
    auto dossier = juce::File::createTempFile ("ondrise-attaques");
    dossier.createDirectory();
    int code = 0;
    lancer ({ "materiau", dossier.getFullPathName() }, code);
    ASSERT_EQ (code, 0);
    for (const auto* nom : { "clics.wav", "lit.wav", "vibrato.wav", "tremolo.wav" })
        EXPECT_TRUE (dossier.getChildFile (nom).existsAsFile()) << nom;

    const auto texte = lancer ({ "clics", dossier.getChildFile ("clics.wav").getFullPathName(),
                                 dossier.getChildFile ("lit.wav").getFullPathName() }, code);
    ASSERT_EQ (code, 0) << texte;
    EXPECT_NEAR (nombreApres (texte, "largeur"), 1000.0 / 48000.0, 0.005) << texte;
    EXPECT_LE (nombreApres (texte, "pre-echo"), -100.0) << texte;
    EXPECT_LE (nombreApres (texte, "plancher"), -100.0) << texte;
    EXPECT_TRUE (texte.contains ("11 clics")) << texte;
    dossier.deleteRecursively();
}

// Le cas de la grille d'où tout est parti : 220 Hz à −24, un cas, aucun partiel hors grille à
// 20 dB du plus fort harmonique.
TEST (OutilAttaques, GrilleDUnCas)
{
    int code = 0;
    const auto texte = lancer ({ "grille", "--f0", "220", "--pitch", "-24" }, code);
    ASSERT_EQ (code, 0) << texte;
    EXPECT_TRUE (texte.startsWith ("1 cas")) << texte;
    EXPECT_TRUE (texte.contains ("0 au-dessus de -20 dB ; partiel")) << texte;
    EXPECT_TRUE (texte.trimEnd().endsWith ("0 au-dessus de -20 dB")) << texte;
}
