#pragma once

#include "shell/Parametres.h"

#include <optional>

// Une valeur tapée par une personne pour un paramètre de la table, lue de la même façon par
// ondrise-render --param, ondrise-chef set et les hôtes (le texte tapé dans leur éditeur générique).
struct Saisie
{
    bool valide = false;
    bool normalisee = false;     // vrai : une position de 0 à 1 dans la course, sinon la valeur réelle
    bool horsPlage = false;      // refusée parce que la valeur réelle lue est hors de la plage
    double valeur = 0.0;
    juce::String erreur;         // une ligne, quand la saisie est refusée
};

// Accepte ce que le paramètre affiche et ce qu'on tape : la valeur dans les unités, suivie ou non
// de son unité (« -3.5 », « −3,5 st » avec U+2212 et virgule décimale, « 75 % », « 300 Hz »), un nom
// de note (« A2 », « a#3 »), « on »/« off »/« oui »/« non » pour un interrupteur, le texte d'un choix
// (« 1/8 ») et un pourcentage de la course (« 50% ») pour un paramètre dont l'unité n'est pas le
// pourcent ; une valeur réelle hors plage est refusée, la plage rappelée.
Saisie lireSaisie (const DescriptionParametre& parametre, const juce::String& texte);

// La valeur réelle qu'un hôte reçoit pour un texte : hors plage, ramenée à la plage ; illisible, rien.
std::optional<float> valeurPourHote (const DescriptionParametre& parametre, const juce::String& texte);
