#pragma once

#include <juce_core/juce_core.h>

// Les personnages en préréglages LV2 (pset:Preset) du paquet Ondrise.lv2 : presets.ttl les décrit,
// le manifeste de JUCE les annonce pour que les hôtes les trouvent sans charger le module.
namespace presetsLv2
{
    struct Preset
    {
        juce::String nom, description, identifiant;   // identifiant : minuscules ASCII, tirets
        juce::MemoryBlock etat;                        // getStateInformation
    };

    juce::String uri (const Preset& preset);

    juce::String presetsTtl (const juce::Array<Preset>& presets);

    // Le manifeste écrit par JUCE, sans son programme sans nom (l'unique programme du plug-in, qui
    // ne règle rien), suivi de l'annonce des préréglages. Refaire l'opération donne le même texte.
    juce::String manifeste (const juce::String& manifesteJuce, const juce::Array<Preset>& presets);
}
