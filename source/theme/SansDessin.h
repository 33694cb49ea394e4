#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brimela::theme
{
    // Le curseur d'un bouton garde sa souris et son lien au paramètre, mais ne dessine rien :
    // le bouton se peint lui-même.
    class SansDessin : public juce::LookAndFeel_V4
    {
    public:
        void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}

        // L'instance unique du module, détruite au déchargement.
        static SansDessin& partage();
    };
}
