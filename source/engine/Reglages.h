#pragma once

#include <cstdint>

// Instantané de tous les paramètres, rempli une fois par bloc.
struct Reglages
{
    float pitch = 0.0f;       // demi-tons
    float formant = 0.0f;     // demi-tons
    float robot = 0.0f;       // %
    float noteRobot = 45.0f;  // numéro de note, 69 = 440 Hz
    float ring = 0.0f;        // %
    float freqRing = 300.0f;  // Hz
    float drive = 0.0f;       // %
    float crush = 0.0f;       // %
    float eau = 0.0f;         // %
    bool sequence = false;
    int32_t vitesse = 2;      // 0 « 1/4 » … 3 « 1/32 »
    bool ternaire = false;
    int32_t longueur = 16;
    float gate = 75.0f;       // %
    float douceur = 20.0f;    // %
    float mix = 100.0f;       // %
    float sortie = 0.0f;      // dB
};

// Transport de l'hôte pour le bloc.
struct Transport
{
    bool valide = false;
    bool enLecture = false;
    double tempo = 120.0;     // BPM
    double position = 0.0;    // en noires, premier échantillon du bloc
};
