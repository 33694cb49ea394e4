#pragma once

#include <juce_core/juce_core.h>

namespace reglages
{
    // Une erreur de l'utilisateur ou d'un fichier : une ligne, et le programme s'arrête (ou passe au
    // fichier suivant d'un lot).
    struct Erreur
    {
        juce::String message;
    };

    // Les littéraux du programme sont en UTF-8.
    inline juce::String operator""_u (const char* texte, size_t taille)
    {
        return juce::String::fromUTF8 (texte, (int) taille);
    }
}
