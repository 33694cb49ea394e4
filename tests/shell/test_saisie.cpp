#include "shell/Saisie.h"

#include <gtest/gtest.h>

namespace
{
    struct Cas
    {
        const char* id;
        const char* texte;
        bool valide;
        bool normalisee;
        double valeur;
        const char* dansErreur;   // un morceau du message attendu
    };

    const Cas cas[] = {
        { "pitch", "-3.5", true, false, -3.5, "" },
        { "pitch", "\xe2\x88\x92" "3,5", true, false, -3.5, "" },
        { "pitch", "  +7 ", true, false, 7.0, "" },
        { "pitch", "24", true, false, 24.0, "" },
        { "pitch", "-24", true, false, -24.0, "" },
        { "pitch", "24.01", false, false, 0.0, "-24 .. 24" },
        { "pitch", "30", false, false, 0.0, "hors plage" },
        { "pitch", "abc", false, false, 0.0, "illisible" },
        { "pitch", "1x", false, false, 0.0, "illisible" },
        { "pitch", "inf", false, false, 0.0, "illisible" },
        { "pitch", "nan", false, false, 0.0, "illisible" },
        { "pitch", "", false, false, 0.0, "illisible" },
        { "pitch", "-", false, false, 0.0, "illisible" },
        { "pitch", "1-2", false, false, 0.0, "illisible" },
        { "pitch", "on", false, false, 0.0, "n'est pas un interrupteur" },
        { "pitch", "1/8", false, false, 0.0, "illisible" },
        { "mix", "50%", true, true, 0.5, "" },
        { "mix", "12,5 %", true, true, 0.125, "" },
        { "freqRing", "50%", true, true, 0.5, "" },
        { "mix", "0%", true, true, 0.0, "" },
        { "mix", "100%", true, true, 1.0, "" },
        { "mix", "101%", false, false, 0.0, "de 0% à 100%" },
        { "mix", "-1%", false, false, 0.0, "de 0% à 100%" },
        { "mix", "%", false, false, 0.0, "pourcentage" },
        { "sequence", "on", true, false, 1.0, "" },
        { "sequence", "OFF", true, false, 0.0, "" },
        { "sequence", "1", true, false, 1.0, "" },
        { "sequence", "2", false, false, 0.0, "0 .. 1" },
        { "sequence", "oui", false, false, 0.0, "on/off" },
        { "vitesse", "1/8", true, false, 1.0, "" },
        { "vitesse", "1/32", true, false, 3.0, "" },
        { "vitesse", "0", true, false, 0.0, "" },
        { "vitesse", "1/64", false, false, 0.0, "1/4, 1/8, 1/16, 1/32" },
        { "vitesse", "4", false, false, 0.0, "0 .. 3" },
        { "longueur", "8", true, false, 8.0, "" },
        { "longueur", "0", false, false, 0.0, "1 .. 16" },
        { "gate", "4", false, false, 0.0, "5 .. 100" },
        { "sortie", "\xe2\x88\x92" "24", true, false, -24.0, "" },
        { "sortie", "-24,1", false, false, 0.0, "hors plage" },
    };
}

TEST (Saisie, TableDeCas)
{
    for (const auto& c : cas)
    {
        const auto texte = juce::String::fromUTF8 (c.texte);
        SCOPED_TRACE (juce::String (c.id) + " = " + texte);
        const auto s = lireSaisie (descriptionParametre (c.id), texte);
        ASSERT_EQ (s.valide, c.valide) << s.erreur;
        if (c.valide)
        {
            EXPECT_EQ (s.normalisee, c.normalisee);
            EXPECT_DOUBLE_EQ (s.valeur, c.valeur);
            EXPECT_TRUE (s.erreur.isEmpty());
        }
        else
        {
            EXPECT_TRUE (s.erreur.contains (juce::String::fromUTF8 (c.dansErreur))) << s.erreur;
            EXPECT_FALSE (s.erreur.containsAnyOf ("\r\n")) << "une seule ligne";
        }
    }
}
