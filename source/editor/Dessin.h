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

    // Ce qui distingue, dans un même dessin, une pilule de personnage d'un interrupteur : les teintes
    // du survol (des rôles de la palette en vigueur), le reflet sur la pilule choisie survolée, la
    // police du texte choisi.
    struct StylePilule
    {
        juce::Colour brimela::theme::Palette::* fondSurvol;
        juce::Colour brimela::theme::Palette::* texteSurvol;
        bool refletChoisie;
        float policeChoisie;
    };

    // Une pilule choisie (le dégradé) ou non (la surface et son contour), son survol et son texte.
    void dessinerPilule (juce::Graphics& g, const juce::Component& c, const juce::String& libelle, bool choisie,
                         bool survolee, const StylePilule& style);

    // Un relâchement agit dans la pilule : dans ses bornes, et pas sur un composant qui la couvre.
    inline bool relacheDedans (juce::Component& c, const juce::MouseEvent& e)
    {
        return c.reallyContains (e.position, false);
    }
}
