#pragma once

#include <juce_core/juce_core.h>

namespace brimela::reseau
{
    // Une seule ligne, ", " et ": ", non-ASCII en UTF-8 brut, au plus 15 décimales.
    juce::String ecrireJson (const juce::var& valeur);

    // Vide (void) pour tout ce qui n'est pas un JSON sûr à lire : UTF-8 invalide, imbrication
    // trop profonde (l'analyseur est récursif), entier ou exposant trop long pour l'analyseur.
    juce::var lireJson (const void* octets, size_t taille);
}
