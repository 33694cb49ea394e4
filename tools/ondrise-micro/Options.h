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
        // Le nom de la source dans PipeWire : un seul micro de chaque nom.
        juce::String nom { "Ondrise" };
        // La porte : absente, celle retenue (éteinte la première fois).
        std::optional<bool> porte;
        bool limiteur = true;
        // --ecoute : la voix transformée aussi vers une sortie (vide : celle par défaut).
        std::optional<juce::String> ecoute;
    };

    juce::String texteAide();
    juce::String texteVersion();

    // Les options de la ligne de commande, vérifiées ; --help et --version ne passent pas par ici.
    Options lireOptions (const juce::StringArray& args);
}
