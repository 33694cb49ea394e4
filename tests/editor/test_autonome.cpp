#include "autonome/FenetreAutonome.h"
#include "autonome/Traduction.h"
#include "commun/Attente.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <regex>

namespace
{
    // Ce qu'une personne lit dans une fenêtre : libellés, textes des boutons, listes (texte montré
    // et choix), titres des fenêtres. Les boutons dessinés (fermer, réduire) n'ont pas de texte lu.
    void textesVisibles (juce::Component& c, juce::StringArray& textes)
    {
        if (! c.isVisible())
            return;
        if (auto* fenetre = dynamic_cast<juce::DocumentWindow*> (&c))
            textes.add (fenetre->getName());
        if (auto* libelle = dynamic_cast<juce::Label*> (&c))
            textes.add (libelle->getText());
        else if (dynamic_cast<juce::TextButton*> (&c) != nullptr || dynamic_cast<juce::ToggleButton*> (&c) != nullptr)
            textes.add (static_cast<juce::Button&> (c).getButtonText());
        else if (auto* liste = dynamic_cast<juce::ComboBox*> (&c))
        {
            for (int i = 0; i < liste->getNumItems(); ++i)
                textes.add (liste->getItemText (i));
            textes.add (liste->getNumItems() == 0 ? liste->getTextWhenNoChoicesAvailable() : liste->getTextWhenNothingSelected());
        }
        for (auto* enfant : c.getChildren())
            textesVisibles (*enfant, textes);
    }

    juce::StringArray textesDuBureau()
    {
        juce::StringArray textes;
        auto& bureau = juce::Desktop::getInstance();
        for (int i = 0; i < bureau.getNumComponents(); ++i)
            textesVisibles (*bureau.getComponent (i), textes);
        textes.removeEmptyStrings();
        return textes;
    }

    // Les textes anglais que JUCE peut montrer dans l'application autonome : les littéraux de la
    // fenêtre autonome et du dialogue des périphériques, lus dans les sources de JUCE elles-mêmes
    // (ceux qui contiennent une lettre, hors identifiants sans espace de moins de cinq lettres).
    juce::StringArray textesAnglaisDeJuce()
    {
        const juce::File modules (ONDRISE_MODULES_JUCE);
        juce::StringArray textes;
        for (const auto* chemin : { "juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h",
                                    "juce_audio_utils/gui/juce_AudioDeviceSelectorComponent.cpp" })
        {
            const auto source = modules.getChildFile (chemin).loadFileAsString().toStdString();
            const std::regex litteral (R"re("([^"\\\n]*[A-Za-z][^"\\\n]*)")re");
            for (std::sregex_iterator i (source.begin(), source.end(), litteral), fin; i != fin; ++i)
            {
                const juce::String texte ((*i)[1].str());
                if (texte.trim().length() >= 5 || texte.containsChar (' '))
                    textes.addIfNotAlreadyThere (texte.trim());
            }
        }
        return textes;
    }

    juce::StringArray anglaisVisibles (const juce::StringArray& visibles, const juce::StringArray& anglais)
    {
        juce::StringArray trouves;
        for (const auto& v : visibles)
            for (const auto& a : anglais)
                if (a.isNotEmpty() && v.contains (a))
                    trouves.addIfNotAlreadyThere (juce::String::fromUTF8 ("« ") + v + juce::String::fromUTF8 (" » (JUCE : « ") + a + juce::String::fromUTF8 (" »)"));
        return trouves;
    }

    juce::DialogWindow* dialogue()
    {
        auto& bureau = juce::Desktop::getInstance();
        for (int i = 0; i < bureau.getNumComponents(); ++i)
            if (auto* d = dynamic_cast<juce::DialogWindow*> (bureau.getComponent (i)))
                return d;
        return nullptr;
    }
}

// La fenêtre autonome de JUCE, son bandeau et le dialogue « Audio et MIDI », ouverts sous Xvfb :
// aucun texte anglais de JUCE n'y reste visible.
TEST (ApplicationAutonome, ParleFrancais)
{
    // Le greffon ALSA de PipeWire, s'il est posé, reste chargé jusqu'à la sortie : ALSA le décharge à
    // la fermeture du périphérique, et LeakSanitizer, ne sachant plus de quel module viennent ses
    // fuites, ne pourrait pas les écarter par son nom (tests/lsan-pipewire-alsa.supp).
    dlopen (ONDRISE_GREFFON_ALSA_PIPEWIRE, RTLD_NOW | RTLD_NODELETE);

    const auto anglais = textesAnglaisDeJuce();
    ASSERT_TRUE (anglais.contains ("Audio input is muted to avoid feedback loop")) << "sources de JUCE introuvables";
    ASSERT_TRUE (anglais.contains ("Active output channels:"));

    autonome::installerFrancais();
    {
        auto fenetre = autonome::creerFenetre (nullptr);
        const autonome::Traducteur traducteur;
        fenetre->setVisible (true);

        EXPECT_TRUE (attendreCondition ([&] { return textesDuBureau().contains (juce::String::fromUTF8 ("Entrée audio coupée pour éviter le larsen")); }, 10000))
            << textesDuBureau().joinIntoString (" | ");
        EXPECT_TRUE (textesDuBureau().contains (juce::String::fromUTF8 ("Réglages")));
        EXPECT_TRUE (textesDuBureau().contains (juce::String::fromUTF8 ("Réglages…")));

        autonome::ouvrirReglagesAudio (*fenetre);
        ASSERT_TRUE (attendreCondition ([] { return dialogue() != nullptr; }, 10000));
        EXPECT_EQ (dialogue()->getName(), "Audio et MIDI");
        // Le traducteur repasse toutes les 50 ms sur ce que le dialogue vient d'écrire.
        const auto francais = attendreCondition ([&] { return anglaisVisibles (textesDuBureau(), anglais).isEmpty(); }, 10000);
        EXPECT_TRUE (francais) << anglaisVisibles (textesDuBureau(), anglais).joinIntoString ("\n");
        EXPECT_TRUE (textesDuBureau().contains (juce::String::fromUTF8 ("Type de périphérique :")) || textesDuBureau().contains (juce::String::fromUTF8 ("Sortie :")))
            << textesDuBureau().joinIntoString (" | ");

        dialogue()->exitModalState (0);
        EXPECT_TRUE (attendreCondition ([] { return dialogue() == nullptr; }, 10000));
    }
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

TEST (ApplicationAutonome, TextesComposesTraduits)
{
    autonome::installerFrancais();
    EXPECT_EQ (autonome::traduire ("512 samples (10.7 ms)"), juce::String::fromUTF8 ("512 échantillons (10,7 ms)"));
    EXPECT_EQ (autonome::traduire ("Show advanced settings..."), juce::String::fromUTF8 ("Réglages avancés…"));
    EXPECT_EQ (autonome::traduire ("Ondrise"), "Ondrise");
    EXPECT_EQ (autonome::traduire ("64 samples"), "64 samples") << "hors de la forme connue : tel quel";
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
