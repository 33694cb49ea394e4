#include "commun/Rendu.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// ondrise-voix : ses tableaux, et une ligne d'erreur sur ce qu'il ne peut pas mesurer.
namespace
{
    juce::String lancer (juce::StringArray args, int& code)
    {
        juce::String texte;
        code = rendu::lancerProgramme (ONDRISE_VOIX, std::move (args), &texte);
        return texte;
    }
}

// Un cas par grille : sa ligne dit combien de cas elle a mesurés, et le cas lui-même avec --detail.
TEST (OutilVoix, UnCasParGrille)
{
    int code = 0;
    auto texte = lancer ({ "voyelles", "--f0", "150", "--voyelles", "a", "--pitch", "7", "--detail" }, code);
    ASSERT_EQ (code, 0) << texte;
    EXPECT_TRUE (texte.contains ("| a | 150 | +7 | Ondrise |")) << texte;
    EXPECT_TRUE (texte.contains ("| 150 Hz | Ondrise | ")) << texte;
    EXPECT_TRUE (texte.contains (" / 1 |")) << texte;

    texte = lancer ({ "chant", "--f0", "520", "--voyelles", "a", "--vibrato", "50", "--souffle", "-200", "--pitch", "5", "--detail" }, code);
    ASSERT_EQ (code, 0) << texte;
    EXPECT_TRUE (texte.contains ("| a | 520 | ±50 cents | +5 | Ondrise |")) << texte;
    EXPECT_TRUE (texte.contains ("| 520 Hz | Ondrise | ")) << texte;
    EXPECT_TRUE (texte.contains (" / 1 |")) << texte;

    // La cible d'un ton transposé de +24 au-delà de 0,45 × 48 kHz n'est pas mesurée.
    texte = lancer ({ "tons", "--frequences", "8000", "--pitch", "-12,24" }, code);
    ASSERT_EQ (code, 0) << texte;
    EXPECT_TRUE (texte.contains ("| 8000 Hz | Ondrise | ")) << texte;
    EXPECT_TRUE (texte.contains ("/ 1 | ")) << texte;
    EXPECT_FALSE (texte.contains ("/ 2 |")) << texte;

    // Une voyelle : son rendu, et la même refaite à la hauteur visée.
    texte = lancer ({ "timbre", "--f0", "100", "--voyelles", "a", "--pitch", "7" }, code);
    ASSERT_EQ (code, 0) << texte;
    EXPECT_TRUE (texte.contains ("| a 100 Hz | +7 | refaite | ")) << texte;
    EXPECT_TRUE (texte.contains ("| a 100 Hz | +7 | Ondrise | ")) << texte;
}

// Ce qui ne se mesure pas : une ligne, un code non nul, et rien qui tourne sans fin (un fondamental
// nul n'a pas de dernier partiel sous Nyquist).
TEST (OutilVoix, RefuseDUneLigne)
{
    const std::vector<juce::StringArray> cas {
        { "voyelles", "--f0", "0" },
        { "voyelles", "--pitch", "3,x" },
        { "voyelles", "--voyelles", "ay" },
        { "tons", "--pitch" },
        { "formants", "--formant", "100" },
        { "chant", "--vibrato", "x" },
        { "chant", "--souffle", "6" },
        { "parole", "/inexistant/voix.wav" },
        { "timbre", "/inexistant/voix.wav" },
    };
    for (const auto& args : cas)
    {
        int code = 0;
        const auto texte = lancer (args, code);
        EXPECT_EQ (code, 2) << args.joinIntoString (" ") << " : " << texte;
        EXPECT_EQ (juce::StringArray::fromLines (texte.trim()).size(), 1) << args.joinIntoString (" ") << " : " << texte;
        EXPECT_TRUE (texte.startsWith ("ondrise-voix : ")) << texte;
    }
}
