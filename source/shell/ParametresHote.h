#pragma once

#include "shell/Parametres.h"

// L'arbre de l'hôte, tiré de la table : chaque paramètre lit ce qu'il affiche et ce qu'on tape
// (lireSaisie), et un paramètre en pas ne garde que ses pas.
juce::AudioProcessorValueTreeState::ParameterLayout creerParametres();
