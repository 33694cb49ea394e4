#pragma once

#include <juce_core/juce_core.h>

namespace micro
{
    // Un seul micro de chaque nom par utilisateur : un verrou (flock) sur un fichier du dossier
    // d'exécution, tenu jusqu'à la fin du processus, que le noyau lâche même après un plantage.
    class Instance
    {
    public:
        // Lève une Erreur d'une ligne quand un micro de ce nom tourne déjà.
        explicit Instance (const juce::String& nomSource);
        ~Instance();

    private:
        int descripteur = -1;

        JUCE_DECLARE_NON_COPYABLE (Instance)
    };
}
