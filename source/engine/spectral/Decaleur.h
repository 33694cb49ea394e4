#pragma once

#include "CanalSpectral.h"
#include "DecisionsSpectrales.h"
#include "EstimateurEnveloppe.h"
#include "Robot.h"
#include "Transformee.h"
#include "engine/maths/TamponAligne.h"

#include <vector>

// Le chemin spectral : une trame de N échantillons tous les N/8 échantillons.
// Vocodeur de phase à verrouillage sur les pics : chaque pic emporte sa région d'un nombre
// entier de cases, les formants suivent l'enveloppe lue au rapport de formant.
// Les canaux d'une trame partagent leurs décisions (pics, régions, rotations, enveloppe, gain) :
// décidées chacune de son côté, une différence d'arrondi entre deux canaux presque pareils
// basculait le décalage d'une région dans l'un et pas dans l'autre, et l'image se déchirait.
class Decaleur
{
public:
    static constexpr int canauxMax = 2;

    void preparer (int ordre, double sampleRate);   // alloue
    void preparer (int ordre, double sampleRate, Transformee::Realisation realisation);   // alloue

    int taille() const noexcept { return tailleTrame; }
    int saut() const noexcept   { return tailleTrame / 8; }
    float gainAdditionRecouvrement() const noexcept { return gainOla; }
    Transformee::Realisation realisation() const noexcept { return fft.realisation(); }

    // Analyse l'anneau de la porteuse depuis la position p ; une fois par trame, avant les
    // canaux, tant que le robot est engagé.
    void analyserPorteuse (const std::vector<float>& anneau, int p, float f0) noexcept;

    // Analyse l'anneau d'entrée de chaque canal depuis la position p et ajoute la trame dans son
    // anneau de sortie ; 1 à canauxMax canaux. robot : la quantité lissée, 0..1 ; le mélange n'a
    // lieu qu'au-dessus du seuil des étages.
    void traiter (CanalSpectral* const canaux[], int nombre, int p, float beta, float phi, float robot) noexcept;
    void traiterCanal (CanalSpectral& canal, int p, float beta, float phi, float robot) noexcept;

    // Les rotations des trames précédentes oubliées : à la reprise du chemin spectral.
    void oublierTrames() noexcept { decisions.oublier(); }

private:
    void mesurerGain();
    void fenetrer (const std::vector<float>& anneau, int p) noexcept;
    void analyser (CanalSpectral& canal) noexcept;
    const float* analyserEnsemble (CanalSpectral* const canaux[], int nombre) noexcept;
    void placerLectures (float phi) noexcept;
    void preparerPics (CanalSpectral* const canaux[], int nombre, int j, int nbPics, float beta) noexcept;
    void colorer (float phi) noexcept;
    int trouverPics (const float* magnitude, float maximum) noexcept;
    void deplacerRegions (CanalSpectral* const canaux[], int nombre, int nbPics, float beta) noexcept;
    void deplacerRegion (CanalSpectral& canal, int debut, int fin, int l, float s, float c) noexcept;
    void deplacerRegion (CanalSpectral& gauche, CanalSpectral& droite, int debut, int fin, int l, float s, float c) noexcept;
    void synthetiser (CanalSpectral& canal, int p, float g, double energie, float robot) noexcept;

    Transformee fft;
    EstimateurEnveloppe estimateur;
    Robot voixRobot;
    DecisionsSpectrales decisions;
    int tailleTrame = 0;
    float pasPhase = 0.0f;   // Δ = 2π saut / N
    std::vector<float> fenetre, couleur;
    // Par pic : le décalage entier de sa région, sa rotation θ, sin θ et cos θ.
    std::vector<int> decalagesPics;
    std::vector<float> rotationsPics, sinusPics, cosinusPics;
    TamponAligne signal, spectre;   // N et N + 2 : les tableaux de la paire de transformées
    float gainOla = 1.0f;
};
