#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// La fenêtre de l'application autonome, celle de JUCE (StandaloneFilterWindow), créée comme le
// fait son application par défaut ; l'application et ses tests la partagent.
namespace autonome
{
    std::unique_ptr<juce::DocumentWindow> creerFenetre (juce::PropertySet* reglages);

    // Le dialogue « Audio et MIDI » du bouton des réglages.
    void ouvrirReglagesAudio (juce::DocumentWindow& fenetre);

    // L'état du plug-in et les réglages audio, gardés pour le prochain lancement.
    void enregistrerEtat (juce::DocumentWindow& fenetre);
}
