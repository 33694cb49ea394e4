#pragma once

#include "shell/OndriseProcessor.h"

namespace micro
{
    // Les derniers réglages du micro, d'un lancement à l'autre : un bloc d'état comme celui d'un
    // hôte, sous $XDG_CONFIG_HOME/ondrise (ou ~/.config/ondrise).
    class Memoire
    {
    public:
        Memoire();

        const juce::File& fichier() const noexcept { return chemin; }

        // Recharge l'état retenu s'il y en a un ; un fichier abîmé est une erreur, jamais écrasé.
        void relire (OndriseProcessor& processeur);

        // Écrit l'état s'il a changé depuis la dernière écriture (fil des messages), d'un coup.
        void retenir (OndriseProcessor& processeur);

    private:
        juce::File chemin;
        juce::MemoryBlock dernier;
    };
}
