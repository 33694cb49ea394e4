#include "editor/Textes.h"

#include <gtest/gtest.h>

TEST (Textes, CaracteresHorsAscii)
{
    EXPECT_TRUE (textes::aideVitesse().endsWith (juce::String::charToString (0x2026)));
    EXPECT_TRUE (textes::aideGrille().contains (juce::String::charToString (0x2212) + "12"));
    EXPECT_FALSE (textes::aideTernaire().endsWith ("."));
    EXPECT_EQ (textes::sansTape(), juce::String::charToString (0x2014));
    EXPECT_EQ (textes::ligneRetard (46), juce::String::fromUTF8 ("retard 46 ms, compensé par ton logiciel"));
}
