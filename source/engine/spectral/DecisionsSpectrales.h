#pragma once

#include "Couleur.h"
#include "Regions.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Ce que les canaux d'une trame décident ensemble, une seule fois par trame quel que soit leur
// nombre : l'enveloppe, la couleur, les régions (pics, décalages, rotations) et le gain qui rend à
// la synthèse l'énergie de l'analyse. Chaque case de chaque canal subit alors la même rotation et
// le même gain, et garde l'écart de phase et de niveau que les canaux avaient à l'entrée.
// Décidées chacune de son côté, une différence d'arrondi entre deux canaux presque pareils
// basculait le décalage d'une région dans l'un et pas dans l'autre, et l'image se déchirait.
struct DecisionsSpectrales
{
    std::vector<float> enveloppe;   // N/2 + 1, en népers
    Couleur couleur;
    Regions regions;
    float gain = 1.0f;

    void preparer (int tailleTrame, double sampleRate)   // alloue
    {
        enveloppe.assign ((std::size_t) tailleTrame / 2 + 1, 0.0f);
        couleur.preparer (tailleTrame);
        regions.preparer (tailleTrame, sampleRate);
    }

    // Une case relevée de plus de 60 dB n'était qu'un reste, bien trop faible pour que sa forme
    // compte : à −12, l'harmonique 6 d'un « i » à 1 kHz, 106 dB sous le plus fort, sortait au-dessus
    // de tous les autres, et le gain qui rend l'énergie les baissait d'autant.
    static constexpr float releveMax = 1000.0f;

    // Le gain de couleur de la case source k de la région qui part en e : un partiel seul garde
    // son niveau ; ailleurs, le blanchiment de sa source par la couleur de sa destination, au plus
    // au plafond de la région.
    float gainCase (const Regions::Region& region, int k, int e) const noexcept
    {
        if (region.seul)
            return 1.0f;
        return std::min (std::min (region.plafond (k), releveMax), couleur.blanchiments()[k] * couleur.couleurs()[e]);
    }

    // Aucune rotation héritée : la prochaine trame part de zéro. Sans rien allouer.
    void oublier() noexcept { regions.oublier(); }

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
