#pragma once

#include "network/Membre.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Le processeur dans le réseau des instances : son membre, les entrées des messages « bonjour » et
// « parametres » tirées de l'arbre des paramètres, et les réglages reçus, un geste complet chacun.
class LienReseau
{
public:
    explicit LienReseau (juce::AudioProcessorValueTreeState& arbre);

    // Démarre le fil du membre : seuls les formats du plug-in rejoignent le réseau.
    void rejoindre();

    brimela::reseau::Membre& membre() noexcept { return leMembre; }

    // Les entrées des messages, dans l'ordre de l'hôte.
    juce::var entrees() const;

private:
    void reglerValeur (const juce::String& id, float valeur);
    void reglerBrut (const juce::String& id, float brut);

    juce::AudioProcessorValueTreeState& arbre;
    brimela::reseau::Membre leMembre;
};
