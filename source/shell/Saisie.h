#pragma once

#include "shell/Parametres.h"

// Une valeur tapée par une personne pour un paramètre de la table, lue de la même façon par
// ondrise-render --param et ondrise-chef set.
struct Saisie
{
    bool valide = false;
    bool normalisee = false;     // vrai : une position de 0 à 1 dans la course, sinon la valeur réelle
    double valeur = 0.0;
    juce::String erreur;         // une ligne, quand la saisie est refusée
};

// Accepte la valeur dans les unités (« -3.5 », « −3,5 » avec U+2212 et virgule décimale), un
// pourcentage de la course (« 50% »), « on »/« off » pour un interrupteur et le texte d'un choix
// (« 1/8 ») ; une valeur réelle hors plage est refusée, la plage rappelée.
Saisie lireSaisie (const DescriptionParametre& parametre, const juce::String& texte);
