#pragma once

#include "shell/Parametres.h"

#include <juce_core/juce_core.h>

// Les textes fixes de la fenêtre hors paramètres, en un seul endroit (UTF-8).
namespace textes
{
    inline juce::String u (const char* utf8) { return juce::String::fromUTF8 (utf8); }

    // Bulle d'aide de la grille ; celles des paramètres sont dans leur table (shell/Parametres.h).
    inline juce::String aideGrille()    { return u ("Chaque colonne = un pas. En haut : il joue ou se tait (clique, ou glisse pour en changer plusieurs). "
                                                          "Au milieu : sa note, de \xe2\x88\x92" "12 \xc3\xa0 +12 (dessine-la ; double-clic = 0). "
                                                          "En bas : Tape Stop (la voix freine) ou Tape Start (elle repart)."); }

    // En-tête, personnages, panneaux, tempo.
    inline juce::String description()      { return u ("les effets de voix : personnages, Pitch, Formant, Robot, séquenceur"); }
    inline juce::String ligneRetard (int millisecondes) { return "retard " + juce::String (millisecondes) + u (" ms, compensé par ton logiciel"); }
    // L'application autonome : rien ne compense, la voix sort en retard d'autant.
    inline juce::String ligneRetardDirect (int millisecondes) { return u ("ta voix sort avec ") + juce::String (millisecondes) + " ms de retard"; }
    inline juce::String titrePersonnages() { return "PERSONNAGES"; }
    inline juce::String sousTitrePersonnages() { return u ("un clic règle tout, puis ajuste à ton goût"); }
    inline juce::String titreVoix()        { return "VOIX"; }
    inline juce::String titreTexture()     { return "TEXTURE"; }
    inline juce::String titreSequence()    { return u ("SÉQUENCE"); }
    // Le titre d'un panneau, dans la fenêtre et la console ; le pied n'en a pas.
    inline juce::String titrePanneau (Panneau p)
    {
        switch (p)
        {
            case Panneau::voix:     return titreVoix();
            case Panneau::texture:  return titreTexture();
            case Panneau::sequence: return titreSequence();
            case Panneau::pied:     break;
        }
        return {};
    }
    inline juce::String ligneTempo (const juce::String& tempo) { return u ("calé sur le tempo : ") + tempo + " BPM"; }

    // Grille.
    inline juce::String etiquettePas()     { return "PAS"; }
    inline juce::String etiquetteNote()    { return "NOTE"; }
    inline juce::String etiquetteTape()    { return "TAPE"; }
    inline juce::String moins()            { return u ("\xe2\x88\x92"); }
    inline juce::String tapeStop()         { return "Stop"; }
    inline juce::String tapeStart()        { return "Start"; }
    inline juce::String sansTape()         { return u ("\xe2\x80\x94"); }
}
