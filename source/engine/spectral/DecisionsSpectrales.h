#pragma once

#include "Couleur.h"
#include "Regions.h"
#include "RemiseEnPhase.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Ce que les canaux d'une trame décident ensemble, une seule fois par trame quel que soit leur
// nombre : l'enveloppe, la couleur, les régions (pics, décalages, rotations), autour d'une attaque
// la remise en phase (la source, la rotation et le gain de chaque destination), et le gain qui rend
// à la synthèse l'énergie de l'analyse. Chaque case de chaque canal subit alors la même rotation et
// le même gain, et garde l'écart de phase et de niveau que les canaux avaient à l'entrée.
// Décidées chacune de son côté, une différence d'arrondi entre deux canaux presque pareils
// basculait le décalage d'une région dans l'un et pas dans l'autre, et l'image se déchirait.
struct DecisionsSpectrales
{
    std::vector<float> enveloppe;   // N/2 + 1, en népers
    Couleur couleur;
    Regions regions;
    RemiseEnPhase remise;
    bool remiseEnPhase = false;   // cette trame : remise lue à la place des régions
    float gain = 1.0f;

    void preparer (int tailleTrame, double sampleRate)   // alloue
    {
        enveloppe.assign ((std::size_t) tailleTrame / 2 + 1, 0.0f);
        couleur.preparer (tailleTrame);
        regions.preparer (tailleTrame, sampleRate);
        remise.preparer (tailleTrame, sampleRate);
    }

    // Aucune rotation héritée ni attaque en cours : la prochaine trame part de zéro. Sans rien
    // allouer.
    void oublier() noexcept
    {
        regions.oublier();
        remise.oublier();
        remiseEnPhase = false;
    }

    // Le gain qui ramène l'énergie des régions déplacées (sortie) à celle de l'analyse (entree),
    // sans jamais monter ni baisser de plus de 12 dB ; 1 sur un silence.
    void egaliser (double entree, double sortie) noexcept
    {
        constexpr double seuilEnergie = 1e-20;
        gain = sortie > seuilEnergie && entree > seuilEnergie
                 ? std::clamp ((float) std::sqrt (entree / sortie), 0.25f, 4.0f)
                 : 1.0f;
    }
};
