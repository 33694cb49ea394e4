#pragma once

#include "Sequenceur.h"

#include <vector>

// Le gate du séquenceur : son enveloppe passe par sa propre ligne de N échantillons, pour que
// la coupure tombe sur la voix chantée pendant le pas.
class Gate
{
public:
    void preparer (int tailleTrame);                          // alloue
    void reinitialiser() noexcept;
    void debutBloc (const Reglages& reglages, double sampleRate) noexcept;

    // Renvoie l'enveloppe d'il y a N échantillons et range la nouvelle à la même place.
    float traiter (const EtatPas& pas, bool sequence, int position) noexcept;

private:
    std::vector<float> retard;
    float enveloppe = 1.0f;
    float fraction = 0.75f;
    float coefficient = 1.0f;
};
