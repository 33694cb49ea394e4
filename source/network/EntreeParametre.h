#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace brimela::reseau
{
    inline constexpr int longueurNomMax = 40;

    // L'entrée d'un paramètre dans les messages « bonjour » et « parametres » ; « pas » est son nombre
    // de valeurs (2 pour un interrupteur, les choix, max − min + 1 pour un entier, INT_MAX s'il est continu).
    juce::var entreeParametre (const juce::RangedAudioParameter& parametre, int nombreValeurs);

    // Le texte de la valeur, suivi de l'unité quand il ne la porte pas déjà.
    juce::String texteAvecUnite (const juce::RangedAudioParameter& parametre);
}
