#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OndriseProcessor;
class OndriseEditor;

// Les captures de la fenêtre (outil ondrise-captures et tests des pixels) : un processeur dans un
// état réaliste, la fenêtre rendue hors écran.
namespace captures
{
    // Prépare le processeur à 48 kHz, applique « Arpège », règle quelques boutons et fait tourner
    // le séquenceur jusqu'à un pas donné.
    void preparerEtatDemo (OndriseProcessor& processeur);

    // La fenêtre rendue dans le thème demandé, à l'échelle donnée.
    juce::Image rendre (OndriseEditor& editeur, bool sombre, float echelle);

    // Écrit fenetre-sombre.png, fenetre-claire.png et leurs versions @2x ; rend les fichiers écrits.
    juce::Array<juce::File> ecrireCaptures (const juce::File& dossier);
}
