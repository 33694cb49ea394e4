// Cible libFuzzer : des octets quelconques reçus par un membre ou par le chef. En-têtes, bornes de
// longueur, lecteur JSON, « bienvenue », « regler » et types inconnus : jamais de plantage ni de
// lecture hors limites, et les paramètres du processeur restent dans leur plage.
#include "Reception.h"

#include "shell/OndriseProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Jamais détruits : libFuzzer sort par exit(), après la destruction des statiques de JUCE.
    static auto* const juce = new juce::ScopedJuceInitialiser_GUI();
    // Isolé : son membre traite les messages qu'on lui donne sans chercher de chef.
    static auto* const instance = new OndriseProcessor();
    juce::ignoreUnused (juce);

    brimela::reseau::Chef::FicheMembre fiche;
    reception::recevoir (data, size, instance->membreReseau(), fiche);
    // La console réécrit ce que le chef a gardé.
    brimela::reseau::ecrireJson (fiche.parametres);
    brimela::reseau::ecrireJson (fiche.autre);

    for (auto* parametre : instance->getParameters())
        if (! (parametre->getValue() >= 0.0f && parametre->getValue() <= 1.0f))
            std::abort();
    return 0;
}
