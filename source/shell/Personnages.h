#pragma once

#include <array>
#include <cstdint>

// Une voix toute faite : quinze paramètres et, pour les personnages du séquenceur, le motif.
struct Personnage
{
    const char* nom;           // UTF-8
    const char* description;   // UTF-8
    float pitch, formant, robot, noteRobot, ring, freqRing, drive, crush, eau;
    bool sequence;
    int32_t vitesse;
    bool ternaire;
    int32_t longueur;
    float gate, douceur;
    const char* motif;         // nullptr : le motif courant est gardé
};

constexpr int nombrePersonnages = 12;

const std::array<Personnage, nombrePersonnages>& personnages();
