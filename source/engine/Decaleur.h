#pragma once

#include "Canal.h"
#include "Transformee.h"

#include <vector>

// Le chemin spectral : une trame de N échantillons par canal tous les N/8 échantillons.
class Decaleur
{
public:
    void preparer (int ordre);   // alloue

    int taille() const noexcept { return tailleTrame; }
    int saut() const noexcept   { return tailleTrame / 8; }
    float gainAdditionRecouvrement() const noexcept { return gainOla; }

    // Analyse l'anneau d'entrée depuis la position p et ajoute la trame dans l'anneau de sortie.
    void traiterCanal (CanalSpectral& canal, int p, float beta, float phi) noexcept;

private:
    void mesurerGain();

    Transformee fft;
    int tailleTrame = 0;
    std::vector<float> fenetre, travail;
    float gainOla = 1.0f;
};
