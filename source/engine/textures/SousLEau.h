#pragma once

#include "engine/maths/Phaseur.h"

#include <cstdint>
#include <vector>

// Sous l'eau : passe-bas résonant dont la coupure glougloute au hasard, derrière un retard
// qui ondule à 0,8 Hz.
class SousLEau
{
public:
    void preparer (double sampleRate, int numChannels);      // alloue ; la graine continue
    void reinitialiser() noexcept;                            // la graine continue

    // Un échantillon de chaque canal, sur place ; i compte depuis le premier échantillon du bloc.
    // L'ondulation tourne et les lignes avancent quelle que soit la quantité ; sous le seuil des
    // étages, les canaux ne sont pas touchés.
    void traiter (int i, float* v, int numChannels, float quantite) noexcept;

    static constexpr int longueurLigne = 4096;

    float coupure() const noexcept  { return frequenceCoupure; }
    // Le gain du filtre à cette fréquence, tiré de ses coefficients du moment.
    double gainA (double frequence) const noexcept;
    float glouglou() const noexcept  { return gargouille; }
    double retard() const noexcept   { return retardEchantillons; }

private:
    void nouveauxCoefficients (float quantite) noexcept;
    float filtrer (int canal, float v, int r0, float f, float quantite) noexcept;

    struct Filtre
    {
        float z1 = 0.0f, z2 = 0.0f;
    };

    double sampleRate = 44100.0;
    std::vector<Filtre> filtres;
    std::vector<std::vector<float>> lignes;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;   // partagés par les canaux
    float frequenceCoupure = 16000.0f;
    int ecriture = 0;
    Phaseur ondulation;
    double retardEchantillons = 0.0;
    float gargouille = 0.0f, cible = 0.0f;
    int decompte = 0;
    uint32_t graine = 12345u;   // jamais remise : le hasard suit le moteur toute sa vie
};
