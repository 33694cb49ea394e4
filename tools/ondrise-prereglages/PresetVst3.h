#pragma once

#include <juce_core/juce_core.h>

// Un fichier .vstpreset (conteneur « VST3 » du SDK de Steinberg) qui porte l'état du composant tel
// que le module le lit : l'hôte le rend à setState, puis au contrôleur par setComponentState.
namespace presetVst3
{
    // L'identifiant de classe du composant, tel que JUCE le tire des codes du fabricant et du
    // plug-in, en 32 chiffres hexadécimaux.
    juce::String identifiantClasse();

    juce::MemoryBlock fichier (const juce::MemoryBlock& etatComposant);
}
