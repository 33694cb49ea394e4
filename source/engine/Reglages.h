#pragma once

#include <cstdint>

// Instantané de tous les paramètres, rempli une fois par bloc. Ses valeurs par défaut sont les
// défauts des paramètres : la table de la coquille les lit ici.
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

// Ce que le moteur accepte de chaque champ : il y ramène toute valeur (Bornes.h). C'est aussi la
// plage de l'hôte, sauf pour la hauteur, le formant, la note du robot et la fréquence du Ring Mod,
// dont l'hôte ne montre qu'une partie : un appel direct au moteur reste calculable au-delà.
struct BornesReglages
{
    Reglages min, max;
};

inline constexpr BornesReglages bornesReglages = []
{
    BornesReglages b;
    const auto entre = [&b] (auto Reglages::* champ, auto bas, auto haut)
    {
        b.min.*champ = bas;
        b.max.*champ = haut;
    };
    entre (&Reglages::pitch, -48.0f, 48.0f);
    entre (&Reglages::formant, -48.0f, 48.0f);
    entre (&Reglages::robot, 0.0f, 100.0f);
    entre (&Reglages::noteRobot, 0.0f, 127.0f);
    entre (&Reglages::ring, 0.0f, 100.0f);
    entre (&Reglages::freqRing, 20.0f, 5000.0f);
    entre (&Reglages::drive, 0.0f, 100.0f);
    entre (&Reglages::crush, 0.0f, 100.0f);
    entre (&Reglages::eau, 0.0f, 100.0f);
    entre (&Reglages::vitesse, 0, 3);
    entre (&Reglages::longueur, 1, 16);
    entre (&Reglages::gate, 5.0f, 100.0f);
    entre (&Reglages::douceur, 0.0f, 100.0f);
    entre (&Reglages::mix, 0.0f, 100.0f);
    entre (&Reglages::sortie, -24.0f, 12.0f);
    return b;
}();

// Transport de l'hôte pour le bloc.
struct Transport
{
    // Le tempo sans hôte qui en donne un, et ceux que le séquenceur accepte (bornes exclues).
    static constexpr double tempoParDefaut = 120.0, tempoMin = 20.0, tempoMax = 400.0;   // BPM

    bool valide = false;
    bool enLecture = false;
    double tempo = tempoParDefaut;
    double position = 0.0;    // en noires, premier échantillon du bloc
};
