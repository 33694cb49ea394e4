#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// L'application autonome parle français : les textes que JUCE affiche autour de la fenêtre du
// plug-in (bandeau, bouton et menu des réglages, dialogue audio et MIDI) passent par la table de
// traduction de JUCE (LocalisedStrings).
namespace autonome
{
    // Installe la table française pour tout le processus ; les TRANS() de JUCE la lisent.
    void installerFrancais();

    // Un texte de JUCE en français : par la table, ou pour les textes composés hors TRANS()
    // (« 512 samples (10.7 ms) »). Un texte inconnu revient tel quel.
    juce::String traduire (const juce::String& texte);

    // Traduit les libellés, boutons et listes que JUCE a écrits sans TRANS() (bandeau, bouton
    // « Options », case du larsen…), dans le composant et ses enfants.
    void traduireArbre (juce::Component& racine);

    // Repasse sur les fenêtres du bureau à chaque tic : le dialogue des réglages et les textes que
    // JUCE réécrit (réglages avancés, tailles de bloc) sont créés après la fenêtre.
    class Traducteur : private juce::Timer
    {
    public:
        Traducteur();
        ~Traducteur() override;

    private:
        void timerCallback() override;
    };
}
