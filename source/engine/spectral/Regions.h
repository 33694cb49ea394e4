#pragma once

#include "CanalSpectral.h"

#include <vector>

// Le verrouillage sur les pics : chaque pic de la magnitude emporte sa région d'un nombre entier
// de cases, ses phases tournées d'un angle qui s'accumule de trame en trame. Une seule décision
// par trame, quel que soit le nombre de canaux : la fréquence vraie d'un pic se lit sur la somme
// de leurs produits X · conj (X précédent), si bien qu'un retard ou une inversion entre canaux
// n'y change rien.
class Regions
{
public:
    // Les cases debut..fin partent de decalage cases, tournées de θ (son sinus et son cosinus).
    struct Region
    {
        int debut = 0, fin = -1, decalage = 0;
        float sinus = 0.0f, cosinus = 1.0f;
    };

    void preparer (int tailleTrame);   // alloue

    // Aucune rotation héritée : la prochaine trame part de zéro. Sans rien allouer.
    void oublier() noexcept;

    // Les pics de la magnitude (maximum : sa plus grande case), leurs régions, le décalage et la
    // rotation de chacune, au rapport de hauteur beta. Les régions sans destination sont sautées.
    void decider (const float* magnitude, float maximum, const CanalSpectral* const canaux[], int nombre, float beta) noexcept;

    const Region* begin() const noexcept { return liste.data(); }
    const Region* end() const noexcept   { return liste.data() + nbRegions; }

private:
    int trouverPics (const float* magnitude, float maximum) noexcept;
    void preparerPics (const CanalSpectral* const canaux[], int nombre, int j, int nbPics, float beta) noexcept;

    int demi = 0;
    float pasPhase = 0.0f;   // Δ = 2π saut / N
    std::vector<int> pics;   // jusqu'à N/2 + 1
    // Par pic, par groupes de quatre : le décalage entier de sa région, sa rotation θ, sin θ et cos θ.
    std::vector<int> decalagesPics;
    std::vector<float> rotationsPics, sinusPics, cosinusPics;
    // La rotation accumulée de chaque case, à la trame précédente et à celle-ci.
    std::vector<float> rotationPrecedente, rotationCourante;
    std::vector<Region> liste;
    int nbRegions = 0;
};
