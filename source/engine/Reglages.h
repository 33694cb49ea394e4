#pragma once

#include <cstdint>

// Instantané de tous les paramètres, rempli une fois par bloc. Les valeurs par défaut sont celles
// de la table des paramètres (vérifié à la compilation par la coquille).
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

// Ce que le moteur accepte de chaque champ : il y ramène toute valeur (Bornes.h). Les plages de
// l'hôte y tiennent (vérifié à la compilation par la coquille) ; la hauteur, la note du robot et la
// fréquence de l'anneau vont au-delà, pour qu'un appel direct au moteur reste calculable.
inline constexpr Reglages reglagesMin = []
{
    Reglages r;
    r.pitch = -48.0f;
    r.formant = -48.0f;
    r.robot = 0.0f;
    r.noteRobot = 0.0f;
    r.ring = 0.0f;
    r.freqRing = 20.0f;
    r.drive = 0.0f;
    r.crush = 0.0f;
    r.eau = 0.0f;
    r.sequence = false;
    r.vitesse = 0;
    r.ternaire = false;
    r.longueur = 1;
    r.gate = 5.0f;
    r.douceur = 0.0f;
    r.mix = 0.0f;
    r.sortie = -24.0f;
    return r;
}();

inline constexpr Reglages reglagesMax = []
{
    Reglages r;
    r.pitch = 48.0f;
    r.formant = 48.0f;
    r.robot = 100.0f;
    r.noteRobot = 127.0f;
    r.ring = 100.0f;
    r.freqRing = 5000.0f;
    r.drive = 100.0f;
    r.crush = 100.0f;
    r.eau = 100.0f;
    r.sequence = true;
    r.vitesse = 3;
    r.ternaire = true;
    r.longueur = 16;
    r.gate = 100.0f;
    r.douceur = 100.0f;
    r.mix = 100.0f;
    r.sortie = 12.0f;
    return r;
}();

// Transport de l'hôte pour le bloc.
struct Transport
{
    bool valide = false;
    bool enLecture = false;
    double tempo = 120.0;     // BPM
    double position = 0.0;    // en noires, premier échantillon du bloc
};
