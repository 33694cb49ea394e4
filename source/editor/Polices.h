#pragma once

#include <juce_graphics/juce_graphics.h>

// Les polices de la fenêtre : Inter et JetBrains Mono quand elles sont installées, sinon les familles
// par défaut du système (jamais de carrés vides). Les familles sont choisies une fois ; les faces
// chargées sont gardées et partagées par le cache de polices du framework.
namespace polices
{
    juce::Font sans (float hauteur, bool gras);
    juce::Font mono (float hauteur, bool gras);

    // La famille sans empattement, aussi donnée au framework pour ses bulles d'aide et ses menus.
    const juce::String& familleSans();
}
