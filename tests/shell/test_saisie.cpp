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
        // Un pourcentage est une position dans la course, sauf pour un paramètre en pourcent.
        { "pitch", "50%", true, true, 0.5, "" },
        { "pitch", "12,5 %", true, true, 0.125, "" },
        { "freqRing", "50%", true, true, 0.5, "" },
        { "pitch", "0%", true, true, 0.0, "" },
        { "pitch", "100%", true, true, 1.0, "" },
        { "pitch", "101%", false, false, 0.0, "de 0% à 100%" },
        { "pitch", "-1%", false, false, 0.0, "de 0% à 100%" },
        { "pitch", "%", false, false, 0.0, "pourcentage" },
        { "mix", "50%", true, false, 50.0, "" },
        { "mix", "12,5 %", true, false, 12.5, "" },
        { "gate", "50 %", true, false, 50.0, "" },
        { "gate", "4 %", false, false, 0.0, "5 .. 100" },
        { "mix", "101%", false, false, 0.0, "hors plage" },
        { "mix", "%", false, false, 0.0, "illisible" },
        // Ce que chaque paramètre affiche, unité comprise.
        { "pitch", "\xe2\x88\x92" "3,5 st", true, false, -3.5, "" },
        { "pitch", "\xe2\x88\x92" "3.5st", true, false, -3.5, "" },
        { "pitch", "+7 ST", true, false, 7.0, "" },
        { "pitch", "3 Hz", false, false, 0.0, "illisible" },
        { "freqRing", "300 Hz", true, false, 300.0, "" },
        { "sortie", "+3,5 dB", true, false, 3.5, "" },
        { "sortie", "\xe2\x88\x92" "12,0", true, false, -12.0, "" },
        { "longueur", "8 pas", true, false, 8.0, "" },
        { "noteRobot", "A1", true, false, 45.0, "" },
        { "noteRobot", "A2", true, false, 57.0, "" },
        { "noteRobot", "a#3", true, false, 70.0, "" },
        { "noteRobot", "C4", true, false, 72.0, "" },
        { "noteRobot", "60", true, false, 60.0, "" },
        { "noteRobot", "C-1", false, false, 0.0, "24 .. 72" },
        { "noteRobot", "H2", false, false, 0.0, "une note" },
        { "sequence", "on", true, false, 1.0, "" },
        { "sequence", "OFF", true, false, 0.0, "" },
        { "sequence", "Off", true, false, 0.0, "" },
        { "sequence", "1", true, false, 1.0, "" },
        { "sequence", "2", false, false, 0.0, "0 .. 1" },
        { "sequence", "oui", true, false, 1.0, "" },
        { "ternaire", "non", true, false, 0.0, "" },
        { "sequence", "peut-être", false, false, 0.0, "on/off" },
        { "vitesse", "1/16", true, false, 2.0, "" },
        { "vitesse", "1/8", true, false, 1.0, "" },
        { "vitesse", "1/32", true, false, 3.0, "" },
        { "vitesse", "0", true, false, 0.0, "" },
        { "vitesse", "1/64", false, false, 0.0, "1/4, 1/8, 1/16, 1/32" },
        { "vitesse", "4", false, false, 0.0, "0 .. 3" },
        { "longueur", "8", true, false, 8.0, "" },
        { "longueur", "0", false, false, 0.0, "1 .. 16" },
        { "gate", "4", false, false, 0.0, "5 .. 100" },
        { "sortie", "\xe2\x88\x92" "24", true, false, -24.0, "" },
        { "robot", "on", false, false, 0.0, "n'est pas un interrupteur" },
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
