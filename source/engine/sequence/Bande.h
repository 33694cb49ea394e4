#pragma once

#include "Sequenceur.h"

#include <vector>

// Tape Stop / Tape Start : la tête de lecture prend du retard sur la tête d'écriture, puis
// revient au temps réel par un fondu de 6 ms.
class Bande
{
public:
    void preparer (double sampleRate, int numChannels);      // alloue
    void reinitialiser() noexcept;

    // Un échantillon de chaque canal : entree rangée dans les lignes, la lecture retardée dans sortie.
    void traiter (const EtatPas& pas, const float* entree, float* sortie, int numChannels) noexcept;

    double retard() const noexcept     { return lag; }
    int longueurLigne() const noexcept { return longueur; }

private:
    void mettreAJour (const EtatPas& pas) noexcept;
    float lire (int canal, float x) noexcept;
    float lireA (const std::vector<float>& ligne, double retardLu) const noexcept;
    void revenir (int pasSuivant) noexcept;

    std::vector<std::vector<float>> lignes;
    int longueur = 0;          // puissance de deux
    int masque = 0;
    int ecriture = 0;
    double lag = 0.0;          // en échantillons
    double lagAncien = 0.0;
    float fondu = 0.0f;        // poids de la lecture à lagAncien
    float pasDeFondu = 0.0f;
    int pasBande = -1;         // pas du segment en cours, −1 sans segment
};
