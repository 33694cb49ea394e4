#pragma once

#include "theme/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Conventions de dessin communes aux pilules, interrupteurs et sélecteurs.
namespace dessin
{
    // Le rectangle de la pilule, en retrait d'un demi-pixel pour un contour net.
    inline juce::Rectangle<float> pilule (const juce::Component& c)
    {
        return { 0.5f, 0.5f, (float) juce::jmax (0, c.getWidth() - 1), (float) juce::jmax (0, c.getHeight() - 1) };
    }

    // Le dégradé d'un contrôle choisi ou allumé, de x0 à x1.
    inline juce::ColourGradient degradeChoix (const brimela::theme::Palette& pal, float x0, float x1)
    {
        return juce::ColourGradient (pal.choixDebut, x0, 0.0f, pal.choixFin, x1, 0.0f, false);
    }
}
