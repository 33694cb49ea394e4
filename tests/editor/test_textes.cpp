#include "editor/Textes.h"
#include "shell/Parametres.h"

#include <gtest/gtest.h>

TEST (Textes, CaracteresHorsAscii)
{
    const auto aide = [] (const char* id) { return textes::u (descriptionParametre (id).aide); };
    EXPECT_TRUE (aide ("vitesse").endsWith (juce::String::charToString (0x2026)));
    EXPECT_TRUE (textes::aideGrille().contains (juce::String::charToString (0x2212) + "12"));
    EXPECT_FALSE (aide ("ternaire").endsWith ("."));
    EXPECT_EQ (textes::sansTape(), juce::String::charToString (0x2014));
    EXPECT_EQ (textes::ligneRetard (46), juce::String::fromUTF8 ("retard 46 ms, compensé par ton logiciel"));
}
