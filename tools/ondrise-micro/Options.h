#pragma once

#include "Voix.h"

namespace micro
{
    struct Options
    {
        // Le nom PipeWire du micro (node.name ou sa description) ; vide : le micro par défaut.
        juce::String entree;
        reglages::Voix voix;
        // Sans mémoire : ni lue ni écrite (les essais, une voix d'un jour).
        bool sansMemoire = false;
    };

    juce::String texteAide();
    juce::String texteVersion();

    // Les options de la ligne de commande, vérifiées ; --help et --version ne passent pas par ici.
    Options lireOptions (const juce::StringArray& args);
}
