#pragma once

#include <juce_graphics/juce_graphics.h>

// Les polices de la fenêtre, chargées une fois pour tout le module : Inter et JetBrains Mono quand
// elles sont installées, sinon les familles par défaut du système (jamais de carrés vides).
namespace polices
{
    juce::Font sans (float hauteur, bool gras);
    juce::Font mono (float hauteur, bool gras);

    // La famille sans empattement normale, pour le thème des bulles d'aide et des menus.
    juce::Typeface::Ptr sansNormale();
}
