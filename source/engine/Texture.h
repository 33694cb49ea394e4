#pragma once

#include "Lissage.h"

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
};
