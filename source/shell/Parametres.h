#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Identifiants des dix-sept paramètres, dans l'ordre de l'hôte.
namespace ids
{
    inline constexpr const char* pitch = "pitch";
    inline constexpr const char* formant = "formant";
    inline constexpr const char* robot = "robot";
    inline constexpr const char* noteRobot = "noteRobot";
    inline constexpr const char* ring = "ring";
    inline constexpr const char* freqRing = "freqRing";
    inline constexpr const char* drive = "drive";
    inline constexpr const char* crush = "crush";
    inline constexpr const char* eau = "eau";
    inline constexpr const char* sequence = "sequence";
    inline constexpr const char* vitesse = "vitesse";
    inline constexpr const char* ternaire = "ternaire";
    inline constexpr const char* longueur = "longueur";
    inline constexpr const char* gate = "gate";
    inline constexpr const char* douceur = "douceur";
    inline constexpr const char* mix = "mix";
    inline constexpr const char* sortie = "sortie";

    inline constexpr const char* tous[] = { pitch, formant, robot, noteRobot, ring, freqRing, drive, crush, eau,
                                            sequence, vitesse, ternaire, longueur, gate, douceur, mix, sortie };
}

inline constexpr const char* typeArbre = "ONDRISE";
// Le motif, en texte, sur la racine de l'arbre.
inline constexpr const char* proprietePas = "pas";

juce::AudioProcessorValueTreeState::ParameterLayout creerParametres();

// Le signe moins des textes affichés (U+2212).
juce::String signeMoins();

// Textes des valeurs : virgule décimale, signe moins U+2212.
juce::String texteDemiTons (float v, int longueurMax = 0);
juce::String texteNote (float v, int longueurMax = 0);
juce::String texteHertz (float v, int longueurMax = 0);
juce::String texteDecibels (float v, int longueurMax = 0);

// Le biais de freqRing : 300 Hz au milieu de la course.
float biaisFreqRing();
