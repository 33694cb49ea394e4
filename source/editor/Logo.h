#pragma once

#include <juce_graphics/juce_graphics.h>

// Le logo de l'en-tête, dessiné en vecteurs.
namespace logo
{
    // L'emblème, dans un carré de 100 unités ; le dessin couvre x 4,5 … 95,5 et y 10 … 90.
    const juce::Path& embleme();

    // Le mot « Ondrise » en contours pleins : ligne de base à y = 0, capitales de 750 unités.
    const juce::Path& motLogo();
}
