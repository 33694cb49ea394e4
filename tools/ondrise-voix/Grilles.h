#pragma once

#include "Rendus.h"

#include <string>
#include <vector>

// Les grilles de justesse, rendues par Ondrise et ses pairs dans un même passage, imprimées en
// tableaux (Markdown) : un résumé par ligne de la grille, chaque cas avec --detail.
namespace grilles
{
    struct Options
    {
        std::vector<double> f0s, pitchs, formants, frequences;
        std::vector<double> vibratos { 50.0, 100.0 };   // cents
        double souffleDb = -50.0;
        std::string voyelles;
        std::vector<rendus::Rendu> rendus { rendus::Rendu::ondrise };
        bool detail = false;
        bool bandes = false;   // parole : la part sur la note de chaque partie du spectre
        bool recaler = true;   // parole : les rendus recalés sur l'entrée avant d'en lire la hauteur
        int fils = 4;
    };

    // Voyelles tenues (1 s) × f0 × hauteurs : écart de la hauteur lue à la cible (25 cents au
    // plus) et perte du fondamental face au plus fort partiel (6 dB au plus).
    void voyelles (const Options& o);
    // Voyelles chantées (1 s après 0,25 s de silence, vibrato à 5,5 Hz, souffle sous les
    // harmoniques) × f0 × vibratos × hauteurs : la part des trames voisées lues sur la note visée (à
    // 50 cents près), 90 % au moins. Les rendus de Rubber Band, de latence inconnue sur un son tenu,
    // au décalage qui leur va le mieux.
    void chant (const Options& o);
    // Hauteur nulle, formant seul : la hauteur lue reste celle de l'entrée.
    void formants (const Options& o);
    // Sinusoïdes (−12 dBFS, 1 s) × hauteurs, cible entre 50 Hz et 0,45 × la fréquence : la cible
    // est le plus fort partiel, à ±6 dB de l'entrée, et rien d'autre à moins de 30 dB d'elle.
    void tons (const Options& o);
    // Clics sur des voyelles (3 s) × hauteurs (et formant seul, hauteur nulle) : largeur
    // (1 ms au plus) et pré-écho (−20 dB au plus).
    void attaques (const Options& o);
    // L'écart d'enveloppe à long terme de voix enregistrées et de voyelles transposées, lissée en dB
    // (celle de parole) et en puissance ; pour une voyelle, celui de la même voyelle refaite à la
    // hauteur visée.
    void timbre (const Options& o, const std::vector<std::string>& fichiers);
    // Des voix enregistrées : écart de timbre à +7, aller-retour +5/−5, et part des trames voisées
    // sur la note visée à −7, −5, +5 ; avec bandes, la même tous les 2,5 ms, sur la sortie entière,
    // sous 1,5 kHz et au-dessus de 2,5 kHz ; sans recaler, la hauteur de chaque rendu lue tel qu'il
    // sort.
    void parole (const Options& o, const std::vector<std::string>& fichiers);
}
