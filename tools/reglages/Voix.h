#pragma once

#include "shell/OndriseProcessor.h"

#include <optional>

namespace reglages
{
    // La voix qu'une ligne de commande demande : un état sauvé, puis un personnage, puis les
    // --param, dans cet ordre.
    struct Voix
    {
        juce::File etat;
        std::optional<juce::String> personnage;
        juce::StringArray reglages;
    };

    void appliquerVoix (OndriseProcessor& processeur, const Voix& voix);

    // Entrée et sortie du même nombre de canaux, un ou deux, comme un hôte les donne.
    void reglerCanaux (OndriseProcessor& processeur, int canaux, double sampleRate, int bloc);
}
