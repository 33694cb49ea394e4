#pragma once

#include "editor/Controles.h"
#include "editor/OndriseEditor.h"
#include "shell/OndriseProcessor.h"
#include "theme/Palette.h"

#include <gtest/gtest.h>

#include <memory>

// Un événement de souris synthétique, en coordonnées locales du composant.
inline juce::MouseEvent evenementSouris (juce::Component& c, juce::Point<float> position,
                                         juce::Point<float> depart, int clics = 1, bool glisse = false,
                                         juce::ModifierKeys touches = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    const auto maintenant = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, touches, 1.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, maintenant, depart, maintenant, clics, glisse);
}

// Un clic complet (appui puis relâchement au même point).
inline void cliquer (juce::Component& c, juce::Point<float> position)
{
    c.mouseDown (evenementSouris (c, position, position));
    c.mouseUp (evenementSouris (c, position, position));
}

// Compte les gestes et les changements de valeur qu'un paramètre envoie à l'hôte.
struct CompteurGestes : juce::AudioProcessorParameter::Listener
{
    explicit CompteurGestes (juce::AudioProcessorParameter& p) : parametre (p) { parametre.addListener (this); }
    ~CompteurGestes() override { parametre.removeListener (this); }

    void parameterValueChanged (int, float) override      { ++changements; }
    void parameterGestureChanged (int, bool debut) override { ++(debut ? debuts : fins); }

    juce::AudioProcessorParameter& parametre;
    int debuts = 0, fins = 0, changements = 0;
};

// Un processeur et sa fenêtre, posée sur le bureau (Xvfb) pour que les tests de contenance marchent.
class AvecFenetre : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editeur = std::make_unique<OndriseEditor> (processeur);
        editeur->addToDesktop (0);
        editeur->setVisible (true);
    }

    void TearDown() override
    {
        editeur.reset();
        brimela::theme::paletteCourante = &brimela::theme::paletteSombre;
    }

    juce::RangedAudioParameter& parametre (const char* id) { return *processeur.parametres().getParameter (id); }
    float brute (const char* id) { return processeur.parametres().getRawParameterValue (id)->load(); }

    void regler (const char* id, float valeurReelle)
    {
        auto& p = parametre (id);
        p.setValueNotifyingHost (p.convertTo0to1 (valeurReelle));
    }

    OndriseProcessor processeur;
    std::unique_ptr<OndriseEditor> editeur;
};
