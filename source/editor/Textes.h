#pragma once

#include <juce_core/juce_core.h>

// Tous les textes fixes de la fenêtre, en un seul endroit (UTF-8).
namespace textes
{
    inline juce::String u (const char* utf8) { return juce::String::fromUTF8 (utf8); }

    // Bulles d'aide des boutons.
    inline juce::String aidePitch()     { return u ("La note de la voix, en demi-tons (st), sans changer son timbre. +12 = une octave plus haut. Double-clic = 0."); }
    inline juce::String aideFormant()   { return u ("Le timbre, sans changer la note : vers le haut, une petite créature ; vers le bas, un géant. Double-clic = 0."); }
    inline juce::String aideRobot()     { return u ("La voix parle sur une seule note (réglée à côté), comme une machine. Les notes du séquenceur la font changer."); }
    inline juce::String aideNoteRobot() { return u ("La note du robot (C3 = do du milieu du clavier, comme dans Logic)."); }
    inline juce::String aideRing()      { return u ("La voix multipliée par une onde : métallique, extraterrestre."); }
    inline juce::String aideFreqRing()  { return u ("La fréquence du Ring Mod : grave = tremblement, aigu = cloche."); }
    inline juce::String aideDrive()     { return u ("Saturation : la voix chauffe puis se déchire."); }
    inline juce::String aideCrush()     { return u ("Moins de bits, moins d'échantillons : un son numérique abîmé, de vieille console."); }
    inline juce::String aideEau()       { return u ("La voix étouffée, qui ondule et glougloute, comme sous l'eau."); }
    inline juce::String aideGate()      { return u ("La part de chaque pas où la voix passe : court = haché, long = presque continu."); }
    inline juce::String aideDouceur()   { return u ("La forme des coupures : 0 = coupe sèche, plus haut = coupures arrondies."); }
    inline juce::String aideLongueur()  { return u ("Combien de pas avant de recommencer (16 = toute la grille)."); }
    inline juce::String aideMix()       { return u ("La voix transformée mélangée à la voix d'origine."); }
    inline juce::String aideSortie()    { return u ("Le volume en sortie de Ondrise. Double-clic = 0 dB."); }

    // Bulles d'aide des interrupteurs, du sélecteur et de la grille.
    inline juce::String aideSequence()  { return u ("Allume le séquenceur : la voix se coupe en rythme et suit les notes et les effets de chaque pas, calés sur le tempo du morceau."); }
    inline juce::String aideTernaire()  { return u ("En triolets : trois pas là où il y en avait deux"); }
    inline juce::String aideVitesse()   { return u ("La longueur d'un pas : 1/4 = une noire, 1/16 = une double-croche\xe2\x80\xa6"); }
    inline juce::String aideGrille()    { return u ("Chaque colonne = un pas. En haut : il joue ou se tait (clique, ou glisse pour en changer plusieurs). "
                                                          "Au milieu : sa note, de \xe2\x88\x92" "12 \xc3\xa0 +12 (dessine-la ; double-clic = 0). "
                                                          "En bas : Tape Stop (la voix freine) ou Tape Start (elle repart)."); }

    // Libellés des boutons.
    inline juce::String libellePitch()     { return "Pitch"; }
    inline juce::String libelleFormant()   { return "Formant"; }
    inline juce::String libelleRobot()     { return "Robot"; }
    inline juce::String libelleNoteRobot() { return "Note"; }
    inline juce::String libelleRing()      { return "Ring Mod"; }
    inline juce::String libelleFreqRing()  { return u ("Fréquence"); }
    inline juce::String libelleDrive()     { return "Drive"; }
    inline juce::String libelleCrush()     { return "Bitcrush"; }
    inline juce::String libelleEau()       { return "Sous l'eau"; }
    inline juce::String libelleGate()      { return "Gate"; }
    inline juce::String libelleDouceur()   { return "Douceur"; }
    inline juce::String libelleLongueur()  { return "Pas"; }
    inline juce::String libelleMix()       { return "Mix"; }
    inline juce::String libelleSortie()    { return "Sortie"; }

    inline juce::String libelleSequence()  { return u ("Séquenceur"); }
    inline juce::String libelleTernaire()  { return "Ternaire"; }
    inline juce::StringArray optionsVitesse() { return { "1/4", "1/8", "1/16", "1/32" }; }

    // En-tête, personnages, panneaux, tempo.
    inline juce::String description()      { return u ("les effets de voix : personnages, Pitch, Formant, Robot, séquenceur"); }
    inline juce::String ligneRetard (int millisecondes) { return "retard " + juce::String (millisecondes) + u (" ms, compensé par ton logiciel"); }
    inline juce::String titrePersonnages() { return "PERSONNAGES"; }
    inline juce::String sousTitrePersonnages() { return u ("un clic règle tout, puis ajuste à ton goût"); }
    inline juce::String titreVoix()        { return "VOIX"; }
    inline juce::String titreTexture()     { return "TEXTURE"; }
    inline juce::String titreSequence()    { return u ("SÉQUENCE"); }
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
