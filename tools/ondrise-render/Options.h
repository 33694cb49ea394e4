#pragma once

#include "engine/Reglages.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace rendu
{
    struct Options
    {
        juce::Array<juce::File> entrees;
        juce::File sortie, dossierSortie;
        int taches = 1;
        juce::StringArray reglages;
        std::optional<juce::String> motif;
        double tempo = Transport::tempoParDefaut;
        bool arrete = false;
        int bloc = 512;
        int bits = 24;
        bool listerParametres = false;
        bool listerPersonnages = false;
        std::optional<juce::String> personnage;
        juce::File etat, sauverEtat;
    };

    // L'aide et la version, écrites sur la sortie standard (help2man les lit).
    juce::String texteAide();
    juce::String texteVersion();

    // Les options de la ligne de commande, vérifiées ; --help et --version ne passent pas par ici.
    Options lireOptions (const juce::StringArray& args);
}
