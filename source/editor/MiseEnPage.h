#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string_view>
#include <utility>
#include <vector>

// La mise en page de la fenêtre, tirée de sa seule taille : les zones qu'elle peint et la place de
// chaque contrôle. Une fonction pure, qui se vérifie sans fenêtre.
struct MiseEnPage
{
    juce::Rectangle<int> entete, personnages, voix, texture, sequence,
                         sectionSequenceur, rangeeSequenceur, colonneDroite, bandeBas, grille;
    std::vector<juce::Rectangle<int>> pilules;                              // dans l'ordre des personnages
    std::vector<std::pair<const char*, juce::Rectangle<int>>> controles;   // par identifiant de paramètre

    // La place du contrôle de ce paramètre ; vide s'il n'en a pas.
    juce::Rectangle<int> controle (std::string_view id) const;
};

MiseEnPage mettreEnPage (int largeur, int hauteur);
