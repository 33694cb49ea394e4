#pragma once

#include "EstimateurEnveloppe.h"

#include <vector>

// La voix de robot : le spectre de la porteuse, blanchi par sa propre enveloppe, prend
// l'enveloppe et l'énergie de la voix, et remplace le spectre de la voix selon la quantité.
class Robot
{
public:
    void preparer (int tailleTrame, double sampleRate);   // alloue

    // spectre : la porteuse fenêtrée après la transformée avant (cases 0..N/2 entrelacées).
    void analyser (const float* spectre, EstimateurEnveloppe& estimateur, float f0) noexcept;

    // spectre : le spectre décalé d'un canal, remplacé sur place par le mélange.
    // couleur[k] = exp (enveloppe de la voix lue en k / phi) ; energie : celle de l'analyse.
    void melanger (float* spectre, const float* couleur, double energie, float quantite) const noexcept;

private:
    int cases = 0;
    std::vector<float> magnitudePorteuse, enveloppePorteuse, magnitudePlate,
                       cosPhase, sinPhase, poidsRobot;   // la phase de la porteuse, en cosinus et sinus
};
