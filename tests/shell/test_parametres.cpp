#include "shell/OndriseProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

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

namespace
{
    // Une position normalisée légale de ce paramètre en pas : celle du pas le plus proche.
    float pasLePlusProche (const DescriptionParametre& d, float v)
    {
        const auto n = (float) (d.nombreValeurs() - 1);
        return std::floor (v * n + 0.5f) / n;
    }
}

// Le texte qu'affiche chaque paramètre, avec ou sans son unité, se relit en sa valeur, sur toute sa
// course : à la précision du texte (une décimale au plus, d'où ½ dixième).
TEST (Parametres, LeTexteAfficheSeRelit)
{
    OndriseProcessor processeur;
    for (const auto& d : tableParametres())
    {
        auto& p = *processeur.parametres().getParameter (d.id);
        for (int k = 0; k <= 200; ++k)
        {
            p.setValueNotifyingHost ((float) k / 200.0f);
            const auto reel = p.convertFrom0to1 (p.getValue());
            for (const auto& texte : { p.getCurrentValueAsText(), texteAvecUnite (p) })
            {
                SCOPED_TRACE (juce::String (d.id) + " = " + texte);
                EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (texte)), reel, 0.05f + 1e-4f * (d.max - d.min));
            }
        }
    }
}

// Ce que les gens tapent dans un hôte ; hors plage, la borne ; illisible, rien ne change.
TEST (Parametres, SaisiesTapeesDansUnHote)
{
    struct Cas { const char* id; const char* texte; float attendu; };
    const Cas cas[] = {
        { "pitch", "-3.5", -3.5f },
        { "pitch", "\xe2\x88\x92" "3,5 st", -3.5f },
        { "pitch", "\xe2\x88\x92" "3.5st", -3.5f },
        { "pitch", "50%", 0.0f },
        { "pitch", "30", 24.0f },
        { "mix", "50%", 50.0f },
        { "gate", "50 %", 50.0f },
        { "gate", "0 %", 5.0f },
        { "freqRing", "50%", 300.0f },
        { "noteRobot", "A2", 57.0f },
        { "noteRobot", "a#3", 70.0f },
        { "vitesse", "1/16", 2.0f },
        { "vitesse", "1/4", 0.0f },
        { "longueur", "8 pas", 8.0f },
        { "sortie", "+3,5 dB", 3.5f },
        { "sequence", "on", 1.0f },
        { "sequence", "off", 0.0f },
        { "ternaire", "oui", 1.0f },
        { "ternaire", "non", 0.0f },
    };
    OndriseProcessor processeur;
    for (const auto& c : cas)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + juce::String::fromUTF8 (c.texte));
        auto& p = *processeur.parametres().getParameter (c.id);
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (juce::String::fromUTF8 (c.texte))), c.attendu, 1e-4f);
    }

    for (const auto& d : tableParametres())
    {
        auto& p = *processeur.parametres().getParameter (d.id);
        p.setValueNotifyingHost (1.0f);
        EXPECT_FLOAT_EQ (p.getValueForText ("n'importe quoi"), 1.0f) << d.id;
    }
}

// Entre deux pas, un paramètre en pas garde le plus proche ; les hôtes savent combien il en a.
TEST (Parametres, EnPasSeulement)
{
    OndriseProcessor processeur;
    juce::Random hasard (19);
    for (const auto& d : tableParametres())
    {
        SCOPED_TRACE (d.id);
        auto& p = *processeur.parametres().getParameter (d.id);
        EXPECT_EQ (p.isDiscrete(), d.enPas());
        if (! d.enPas())
            continue;
        EXPECT_EQ (p.getNumSteps(), d.nombreValeurs());
        for (int essai = 0; essai < 50; ++essai)
        {
            const auto v = hasard.nextFloat();
            p.setValueNotifyingHost (v);
            EXPECT_FLOAT_EQ (p.getValue(), pasLePlusProche (d, v)) << v;
            EXPECT_FLOAT_EQ (processeur.parametres().getRawParameterValue (d.id)->load(), p.convertFrom0to1 (p.getValue())) << v;
        }
    }
}

// Le pas gardé est celui que l'état sauve et rend.
TEST (Parametres, EntreDeuxPasLEtatRendCeQuiEstLu)
{
    juce::Random hasard (1919);
    for (const auto& d : tableParametres())
    {
        if (! d.enPas())
            continue;
        SCOPED_TRACE (d.id);
        OndriseProcessor processeur;
        auto& p = *processeur.parametres().getParameter (d.id);
        for (int essai = 0; essai < 20; ++essai)
        {
            p.setValueNotifyingHost (hasard.nextFloat());
            const auto lu = p.getValue();
            juce::MemoryBlock etat;
            processeur.getStateInformation (etat);
            p.setValueNotifyingHost (hasard.nextFloat());
            processeur.setStateInformation (etat.getData(), (int) etat.getSize());
            EXPECT_FLOAT_EQ (p.getValue(), lu);
        }
    }
}
