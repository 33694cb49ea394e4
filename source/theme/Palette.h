#pragma once

#include <juce_graphics/juce_graphics.h>

namespace brimela::theme
{
    // Les couleurs de dessin de l'éditeur, par rôle ; tout le dessin passe par elles.
    struct Palette
    {
        juce::Colour fond, surface, bordure, contour, surfaceSurvol, survol,
                     texte, texteSecondaire, texteDiscret, rail, valeurDebut, valeurFin,
                     accent, titreSection, choixDebut, choixFin, texteSurChoix, refletSurvol,
                     colonneLecture, bandeActive, texteBandeActive, titre, logoDebut, logoFin;
    };

    extern const Palette paletteSombre;
    extern const Palette paletteClaire;

    // La palette en vigueur pour tout le processus ; sombre tant qu'aucun éditeur n'a appliqué de thème.
    extern const Palette* paletteCourante;
}
