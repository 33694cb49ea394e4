#pragma once

#include "shell/OndriseProcessor.h"

namespace reglages
{
    // Un état sauvé (bloc d'état d'un hôte ou de --save-state) ; refusé s'il n'est pas d'Ondrise.
    void chargerEtat (OndriseProcessor& processeur, const juce::File& fichier);

    // Écrit d'abord dans un fichier temporaire, pour ne jamais laisser un fichier à moitié écrit.
    void ecrireAtomiquement (const juce::File& cible, const juce::MemoryBlock& contenu);
}
