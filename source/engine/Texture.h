#pragma once

#include "Compensation.h"
#include "Crush.h"
#include "Lissage.h"
#include "SousLEau.h"

// Drive, bitcrush, sous l'eau et la compensation de niveau qui les suit.
class Texture
{
public:
    void preparer (double sampleRate, int numChannels);      // alloue

    // Horloges partagées par les canaux, avant eux (i : index dans le bloc).
    void debutEchantillon (int i, const ValeursLissees& v) noexcept;

    // avantAnneau : la voix à la sortie du fondu d'engagement ; voix : après l'anneau.
    float traiter (int canal, float avantAnneau, float voix) noexcept;

    void finEchantillon() noexcept;

    float gainCompensation() const noexcept { return compensation.gain(); }

private:
    Crush crush;
    SousLEau sousLEau;
    Compensation compensation;

    float drive = 0.0f, ecrasement = 0.0f, immersion = 0.0f;
    float poids = 0.0f;             // poids de la compensation
    double puissanceAvant = 0.0, puissanceApres = 0.0;
};
