#pragma once

#include "commun/Attente.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Le module VST3 construit, ou celui qu'un paquet a installé (ONDRISE_VST3 dans l'environnement).
inline juce::String cheminVst3()
{
    const auto installe = juce::SystemStats::getEnvironmentVariable ("ONDRISE_VST3", {});
    return installe.isNotEmpty() ? installe : juce::String (ONDRISE_VST3);
}

// Le module VST3, chargé comme un hôte le charge (le format de JUCE).
inline std::unique_ptr<juce::AudioPluginInstance> chargerVst3 (double sampleRate = 44100.0, int bloc = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, cheminVst3());
    if (types.size() != 1)
        return nullptr;
    juce::String erreur;
    return format.createInstanceFromDescription (*types[0], sampleRate, bloc, erreur);
}

// L'hôte apprend la latence et les valeurs du module de façon asynchrone.
inline bool attendreLHote (const std::function<bool()>& condition, int delaiMs = 10000)
{
    return attendreCondition (condition, delaiMs);
}
