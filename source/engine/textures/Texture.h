#pragma once

#include "Compensation.h"
#include "Crush.h"
#include "SousLEau.h"
#include "engine/Lissage.h"

// Drive, bitcrush, sous l'eau et la compensation de niveau qui les suit.
class Texture
{
public:
    void preparer (double sampleRate, int numChannels);      // alloue

    void reinitialiser() noexcept;

    // Un échantillon de chaque canal (i : index dans le bloc). avantRing : la voix à la sortie
    // du fondu d'engagement ; voix : après le Ring Mod, transformée sur place.
    void traiter (int i, const ValeursLissees& v, const float* avantRing, float* voix, int numChannels) noexcept;

    float gainCompensation() const noexcept { return compensation.gain(); }

private:
    float saturer (float v, float drive) noexcept;
    void saturer (float* voix, int numChannels, float drive) noexcept;

    Crush crush;
    SousLEau sousLEau;
    Compensation compensation;
    float driveSaturation = 0.0f, kSaturation = 1.0f, racineSaturation = 1.0f, poidsSaturation = 0.0f;
};
