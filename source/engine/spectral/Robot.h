#pragma once

#include "AnalyseSynthese.h"
#include "EstimateurEnveloppe.h"
#include "Porteuse.h"

#include <vector>

// La voix de robot, de sa porteuse à son mélange : une dent de scie à la note du robot, écrite à
// chaque échantillon tant qu'elle peut être entendue ; à chaque trame, son spectre blanchi par sa
// propre enveloppe, qui prend l'enveloppe et l'énergie de la voix et remplace le spectre de la
// voix selon la quantité.
class Robot
{
public:
    void preparer (int tailleTrame, double sampleRate);   // alloue

    // La porteuse à zéro ; marche : elle tourne dès le premier échantillon, même au repos.
    void reinitialiser (bool marche) noexcept;

    // Un échantillon de la porteuse à la position des anneaux, tant que le robot peut être entendu ;
    // à son retour, l'anneau est rempli d'un coup.
    void echantillon (bool audible, double note, int position) noexcept;

    // Une fois par trame, tant que le robot est engagé : la porteuse lue depuis p, à la note donnée.
    void analyser (AnalyseSynthese& fft, EstimateurEnveloppe& estimateur, int p, double note) noexcept;

    // spectre : le spectre décalé d'un canal, remplacé sur place par le mélange.
    // couleur[k] = exp (enveloppe de la voix lue en k / phi) ; energie : celle de l'analyse.
    void melanger (float* spectre, const float* couleur, double energie, float quantite) const noexcept;

private:
    Porteuse porteuse;
    bool enMarche = false;
    int cases = 0;
    std::vector<float> magnitudePorteuse, enveloppePorteuse, magnitudePlate,
                       cosPhase, sinPhase, poidsRobot;   // la phase de la porteuse, en cosinus et sinus
};
