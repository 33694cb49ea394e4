#pragma once

#include <juce_core/juce_core.h>

namespace brimela::reseau
{
    inline constexpr int portParDefaut = 47860;
    inline constexpr int nombrePorts = 6;
    inline constexpr const char* hoteLocal = "127.0.0.1";
    inline constexpr const char* variablePortEssai = "BRIMELA_PORT_ESSAI";

    // Lu comme atoi (blancs, signe, chiffres jusqu'au premier autre caractère), sans débordement.
    // Un port de base qui laisserait sortir P+5 des ports TCP garde le port par défaut.
    int lirePortBase (const juce::String& texte) noexcept;

    // Calculé une fois par processus : changer la variable ensuite n'a plus d'effet.
    int portBase();
}
