#include "shell/OndriseProcessor.h"

#include <gtest/gtest.h>

namespace
{
    const juce::String moins = juce::String::fromUTF8 ("\xe2\x88\x92");

    struct LigneParametre
    {
        const char* id;
        const char* nom;
        float min, max, pas, defaut;
        const char* unite;
        const char* texteDefaut;
    };

    const LigneParametre table[] = {
        { "pitch", "Pitch", -24, 24, 0.01f, 0, "", "0 st" },
        { "formant", "Formant", -12, 12, 0.01f, 0, "", "0 st" },
        { "robot", "Robot", 0, 100, 1, 0, "%", "0" },
        { "noteRobot", "Note du robot", 24, 72, 1, 45, "", "A1" },
        { "ring", "Ring Mod", 0, 100, 1, 0, "%", "0" },
        { "freqRing", "Ring Mod : fréquence", 20, 2000, 1, 300, "", "300 Hz" },
        { "drive", "Drive", 0, 100, 1, 0, "%", "0" },
        { "crush", "Bitcrush", 0, 100, 1, 0, "%", "0" },
        { "eau", "Sous l'eau", 0, 100, 1, 0, "%", "0" },
        { "sequence", "Séquenceur", 0, 1, 1, 0, "", "Off" },
        { "vitesse", "Vitesse des pas", 0, 3, 1, 2, "", "1/16" },
        { "ternaire", "Ternaire", 0, 1, 1, 0, "", "Off" },
        { "longueur", "Pas", 1, 16, 1, 16, "pas", "16" },
        { "gate", "Gate", 5, 100, 1, 75, "%", "75" },
        { "douceur", "Douceur", 0, 100, 1, 20, "%", "20" },
        { "mix", "Mix", 0, 100, 1, 100, "%", "100" },
        { "sortie", "Sortie", -24, 12, 0.1f, 0, "dB", "0" },
    };
}

TEST (Parametres, DixSeptDansLOrdreAvecPlagesDefautsEtUnites)
{
    OndriseProcessor processeur;
    const auto& liste = processeur.getParameters();
    ASSERT_EQ (liste.size(), (int) std::size (table));

    for (int i = 0; i < liste.size(); ++i)
    {
        const auto& attendu = table[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (liste[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (attendu.id);
        EXPECT_EQ (p->getParameterID(), attendu.id);
        EXPECT_EQ (p->getName (100), juce::String::fromUTF8 (attendu.nom));
        EXPECT_EQ (p->getVersionHint(), 1);
        const auto& plage = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (plage.start, attendu.min);
        EXPECT_FLOAT_EQ (plage.end, attendu.max);
        EXPECT_FLOAT_EQ (plage.interval, attendu.pas);
        EXPECT_FLOAT_EQ (plage.convertFrom0to1 (p->getDefaultValue()), attendu.defaut);
        EXPECT_EQ (p->getLabel(), attendu.unite);
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String::fromUTF8 (attendu.texteDefaut));
    }
}

TEST (Parametres, Genres)
{
    OndriseProcessor processeur;
    auto& arbre = processeur.parametres();
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (arbre.getParameter ("sequence")), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (arbre.getParameter ("ternaire")), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (arbre.getParameter ("longueur")), nullptr);
    auto* vitesse = dynamic_cast<juce::AudioParameterChoice*> (arbre.getParameter ("vitesse"));
    ASSERT_NE (vitesse, nullptr);
    EXPECT_EQ (vitesse->choices, (juce::StringArray { "1/4", "1/8", "1/16", "1/32" }));
    EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (arbre.getParameter ("pitch")), nullptr);
    EXPECT_EQ (arbre.state.getType().toString(), "ONDRISE");
}

TEST (Parametres, FreqRingCentreeSur300)
{
    OndriseProcessor processeur;
    const auto& plage = processeur.parametres().getParameter ("freqRing")->getNormalisableRange();
    EXPECT_NEAR (plage.skew, 0.354358f, 1e-5f);
    EXPECT_NEAR (plage.convertFrom0to1 (0.5f), 300.0f, 0.01f);
    EXPECT_FLOAT_EQ (plage.convertFrom0to1 (0.0f), 20.0f);
    EXPECT_FLOAT_EQ (plage.convertFrom0to1 (1.0f), 2000.0f);
}

TEST (Parametres, TextesDesValeurs)
{
    const std::pair<juce::String, juce::String> cas[] = {
        { texteDemiTons (7.0f), "+7 st" },
        { texteDemiTons (-3.46f), moins + "3,5 st" },
        { texteDemiTons (0.04f), "0 st" },
        { texteDemiTons (0.049f), "0 st" },
        { texteDemiTons (0.05f), "+0,1 st" },
        { texteDemiTons (-0.06f), moins + "0,1 st" },
        { texteDemiTons (12.0f), "+12 st" },
        { texteDemiTons (-24.0f), moins + "24 st" },
        { texteDemiTons (11.96f), "+12 st" },
        { texteNote (45.0f), "A1" },
        { texteNote (24.0f), "C0" },
        { texteNote (60.0f), "C3" },
        { texteNote (72.0f), "C4" },
        { texteNote (49.0f), "C#2" },
        { texteNote (44.6f), "A1" },
        { texteHertz (300.0f), "300 Hz" },
        { texteHertz (299.5f), "300 Hz" },
        { texteHertz (2000.0f), "2000 Hz" },
        { texteDecibels (0.0f), "0" },
        { texteDecibels (0.04f), "0" },
        { texteDecibels (-0.04f), "0" },
        { texteDecibels (3.5f), "+3,5" },
        { texteDecibels (12.0f), "+12,0" },
        { texteDecibels (-12.0f), moins + "12,0" },
        { texteDecibels (-24.0f), moins + "24,0" },
    };
    for (const auto& [obtenu, attendu] : cas)
        EXPECT_EQ (obtenu, attendu);
}

TEST (Parametres, TexteAffichePourLaValeurCourante)
{
    OndriseProcessor processeur;
    auto* sortie = processeur.parametres().getParameter ("sortie");
    sortie->setValueNotifyingHost (sortie->convertTo0to1 (3.5f));
    EXPECT_EQ (sortie->getCurrentValueAsText(), "+3,5");
    auto* note = processeur.parametres().getParameter ("noteRobot");
    note->setValueNotifyingHost (note->convertTo0to1 (60.0f));
    EXPECT_EQ (note->getCurrentValueAsText(), "C3");
}

namespace
{
    // Chaque champ de Reglages, nommé comme son paramètre.
    std::vector<std::pair<const char*, double>> champs (const Reglages& r)
    {
        return { { "pitch", r.pitch }, { "formant", r.formant }, { "robot", r.robot }, { "noteRobot", r.noteRobot },
                 { "ring", r.ring }, { "freqRing", r.freqRing }, { "drive", r.drive }, { "crush", r.crush },
                 { "eau", r.eau }, { "sequence", r.sequence }, { "vitesse", r.vitesse }, { "ternaire", r.ternaire },
                 { "longueur", r.longueur }, { "gate", r.gate }, { "douceur", r.douceur }, { "mix", r.mix },
                 { "sortie", r.sortie } };
    }
}

TEST (Parametres, LaTableSuitLOrdreDeLHote)
{
    OndriseProcessor processeur;
    const auto& liste = processeur.getParameters();
    ASSERT_EQ (liste.size(), nombreParametres);
    for (int k = 0; k < nombreParametres; ++k)
    {
        const auto& d = tableParametres()[(size_t) k];
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (liste[k])->getParameterID(), d.id);
        EXPECT_EQ (indiceParametre (d.id), k);
    }
    EXPECT_EQ (indiceParametre ("inconnu"), -1);
}

// Un paramètre déplacé de son défaut change son champ et lui seul : aucun champ oublié ni rempli deux fois.
TEST (Parametres, ChaqueChampRempliUneFois)
{
    OndriseProcessor processeur;
    const auto defauts = champs (processeur.lireReglages());
    const auto attendus = champs (Reglages {});
    for (size_t c = 0; c < defauts.size(); ++c)
        EXPECT_DOUBLE_EQ (defauts[c].second, attendus[c].second) << "défaut de " << defauts[c].first << " dans Reglages";

    for (const auto& d : tableParametres())
    {
        SCOPED_TRACE (d.id);
        auto* p = processeur.parametres().getParameter (d.id);
        const auto autre = d.defaut == d.max ? d.min : d.max;
        p->setValueNotifyingHost (p->convertTo0to1 (autre));

        const auto lus = champs (processeur.lireReglages());
        std::vector<std::string> changes;
        for (size_t c = 0; c < lus.size(); ++c)
            if (lus[c].second != defauts[c].second)
                changes.push_back (lus[c].first);
        EXPECT_EQ (changes, std::vector<std::string> { d.id });

        p->setValueNotifyingHost (p->getDefaultValue());
    }
}

TEST (Parametres, ControlesDeLaFenetre)
{
    for (const auto& d : tableParametres())
    {
        SCOPED_TRACE (d.id);
        EXPECT_EQ (d.libelle == nullptr, d.genre == Genre::choix);
        ASSERT_NE (d.aide, nullptr);
        EXPECT_TRUE (juce::String::fromUTF8 (d.aide).isNotEmpty());
        EXPECT_EQ (d.nombreChoix() > 0, d.genre == Genre::choix);
    }
}
