#pragma once

#include "shell/Parametres.h"

#include <array>
#include <string_view>
#include <vector>

// Une voix toute faite, écrite comme les valeurs qui diffèrent des défauts ; les paramètres qu'un
// personnage règle et ceux qu'il compare sont dits par la table des paramètres.
struct Personnage
{
    struct Ecart
    {
        const char* id;
        float valeur;
    };

    const char* nom;            // UTF-8
    const char* description;    // UTF-8
    std::vector<Ecart> ecarts;
    const char* motif;          // nullptr : le motif courant est gardé

    // La valeur réelle de ce paramètre pour ce personnage : son écart, sinon le défaut.
    float valeur (const DescriptionParametre& parametre) const noexcept;
};

constexpr int nombrePersonnages = 12;

const std::array<Personnage, nombrePersonnages>& personnages();

// L'indice du personnage de ce nom (UTF-8, tel qu'affiché), ou −1.
int indicePersonnage (std::string_view nom) noexcept;
