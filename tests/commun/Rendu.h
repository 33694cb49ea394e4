#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Outils des tests d'ondrise-render : des WAV de bruit écrits et relus, le programme lancé.
namespace rendu
{
    // Un WAV 32 bits flottants de bruit, une graine par canal à partir de graine.
    juce::File ecrireWav (const juce::File& fichier, int canaux, int longueur, unsigned graine, double sampleRate = 44100.0);
    // Vide quand le fichier n'est pas lisible.
    juce::AudioBuffer<float> lireWav (const juce::File& fichier);
    // Lance un programme ; son code de sortie, et sa sortie (standard et d'erreur) si demandée.
    int lancerProgramme (const juce::String& programme, juce::StringArray args, juce::String* sortie = nullptr);
    // Lance ondrise-render.
    int lancer (juce::StringArray args, juce::String* sortie = nullptr);
}
