#pragma once

#include "Transformee.h"
#include "engine/maths/TamponAligne.h"

#include <vector>

// L'entrée et la sortie d'une trame : N échantillons d'un anneau, fenêtrés depuis la position
// commune et transformés ; un spectre ramené au temps, fenêtré et ajouté à l'anneau de sortie.
// Fenêtre de Hann périodique, recouvrement de huit ; le gain de l'addition-recouvrement est mesuré
// sur la paire de transformées, si bien que n'importe quelle réalisation convient.
class AnalyseSynthese
{
public:
    void preparer (int ordre, Transformee::Fabrique fabrique = nullptr);   // alloue

    int taille() const noexcept { return tailleTrame; }
    int saut() const noexcept   { return tailleTrame / 8; }
    float gainAdditionRecouvrement() const noexcept { return gainOla; }
    bool parFftw() const noexcept { return fft.parFftw(); }

    // Le spectre de l'anneau lu depuis p (le plus ancien d'abord) : N + 2 flottants, les cases
    // 0..N/2 entrelacées, valables jusqu'au prochain appel.
    const float* analyser (const std::vector<float>& anneau, int p) noexcept;

    // Le spectre à remplir avant synthetiser : les cases 0..N/2 entrelacées, toutes à écrire.
    float* spectre() noexcept { return tamponSpectre.data(); }
    // La transformée inverse du spectre, fenêtrée et ajoutée à l'anneau depuis p.
    void synthetiser (std::vector<float>& anneauSortie, int p) noexcept;

private:
    void mesurerGain();

    Transformee fft;
    int tailleTrame = 0;
    std::vector<float> fenetre;
    TamponAligne signal, tamponSpectre;   // N et N + 2 : les tableaux de la paire de transformées
    float gainOla = 1.0f;
};
