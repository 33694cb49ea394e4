#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

struct Personnage;

namespace console
{
    // Les quinze valeurs qu'un personnage règle, dans l'ordre de la table des paramètres, dans
    // les unités de chaque paramètre (un index pour vitesse, 0 ou 1 pour un interrupteur).
    std::vector<std::pair<const char*, double>> valeursPersonnage (const Personnage& p);

    // Ce que la page sait d'avance, en JSON, tiré de la table des paramètres : chaque paramètre
    // (genre, plage, pas, biais, défaut, unité, choix, libellé et aide de la fenêtre, rôle dans les
    // personnages), leurs groupes, les personnages.
    std::string tableJson();
}
