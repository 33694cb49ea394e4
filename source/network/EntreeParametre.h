#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace brimela::reseau
{
    inline constexpr int longueurNomMax = 40;

    // L'entrée d'un paramètre dans les messages « bonjour » et « parametres ».
    juce::var entreeParametre (const juce::RangedAudioParameter& parametre);

    // Le texte de la valeur, suivi de l'unité quand il ne la porte pas déjà.
    juce::String texteAvecUnite (const juce::RangedAudioParameter& parametre);

    // Par nature : 2 pour un interrupteur, les choix, max − min + 1 pour un entier, sinon continu.
    int nombrePas (const juce::RangedAudioParameter& parametre);

    // Les paramètres à plage, dans l'ordre de l'hôte.
    juce::var listeParametres (const juce::Array<juce::AudioProcessorParameter*>& parametres);
}
