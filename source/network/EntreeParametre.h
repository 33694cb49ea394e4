#pragma once

#include <juce_core/juce_core.h>

namespace brimela::reseau
{
    inline constexpr int longueurNomMax = 40;

    // L'entrée d'un paramètre dans les messages « bonjour » et « parametres ».
    struct EntreeParametre
    {
        juce::String id, nom, texte;   // texte : la valeur affichée avec son unité
        double valeur = 0.0;           // normalisée, de 0 à 1
        double brut = 0.0;             // dans les unités du paramètre
        int pas = 0;                   // 2 pour un interrupteur, les choix, max − min + 1 pour un entier, INT_MAX s'il est continu
    };

    // Le nom est coupé à longueurNomMax caractères.
    juce::var versMessage (const EntreeParametre& entree);
}
