#pragma once

#include "Canal.h"
#include "EstimateurEnveloppe.h"
#include "Robot.h"
#include "TamponAligne.h"
#include "Transformee.h"

#include <vector>

// Le chemin spectral : une trame de N échantillons par canal tous les N/8 échantillons.
// Vocodeur de phase à verrouillage sur les pics : chaque pic emporte sa région d'un nombre
// entier de cases, les formants suivent l'enveloppe lue au rapport de formant.
class Decaleur
{
public:
    void preparer (int ordre, double sampleRate);   // alloue
    void preparer (int ordre, double sampleRate, Transformee::Realisation realisation);   // alloue

    int taille() const noexcept { return tailleTrame; }
    int saut() const noexcept   { return tailleTrame / 8; }
    float gainAdditionRecouvrement() const noexcept { return gainOla; }
    Transformee::Realisation realisation() const noexcept { return fft.realisation(); }

    // Analyse l'anneau de la porteuse depuis la position p ; une fois par trame, avant les
    // canaux, tant que le robot est engagé.
    void analyserPorteuse (const std::vector<float>& anneau, int p, float f0) noexcept;

    // Analyse l'anneau d'entrée depuis la position p et ajoute la trame dans l'anneau de sortie.
    // robot : la quantité lissée, 0..1 ; le mélange n'a lieu qu'au-dessus du seuil des étages.
    void traiterCanal (CanalSpectral& canal, int p, float beta, float phi, float robot) noexcept;

private:
    void mesurerGain();
    void fenetrer (const std::vector<float>& anneau, int p) noexcept;
    void analyser (CanalSpectral& canal) noexcept;
    float frequenceVraie (const CanalSpectral& canal, int k) const noexcept;
    void colorer (CanalSpectral& canal, float phi) noexcept;
    int trouverPics (CanalSpectral& canal, float maximum) const noexcept;
    void deplacerRegions (CanalSpectral& canal, int nbPics, float beta) noexcept;

    Transformee fft;
    EstimateurEnveloppe estimateur;
    Robot voixRobot;
    int tailleTrame = 0;
    float pasPhase = 0.0f;   // Δ = 2π saut / N
    std::vector<float> fenetre, couleur;
    TamponAligne signal, spectre;   // N et N + 2 : les tableaux de la paire de transformées
    float gainOla = 1.0f;
};
