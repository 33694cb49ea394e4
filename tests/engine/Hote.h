#pragma once

#include "engine/MoteurVoix.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Un hôte simulé : des blocs de taille fixe, une position qui avance bloc par bloc depuis
// `depart` quand il joue, figée à `depart` quand il est à l'arrêt.
struct Hote
{
    double sampleRate = 44100.0;
    double tempo = 120.0;
    double depart = 0.0;
    bool enLecture = true;
    int bloc = 512;

    Transport transportA (long long echantillon) const
    {
        Transport t;
        t.valide = true;
        t.enLecture = enLecture;
        t.tempo = tempo;
        t.position = enLecture ? depart + (double) echantillon * tempo / 60.0 / sampleRate : depart;
        return t;
    }

    std::vector<std::vector<float>> passer (MoteurVoix& moteur, std::vector<std::vector<float>> canaux,
                                            const Reglages& reglages) const
    {
        const auto longueur = (int) canaux[0].size();
        for (int debut = 0; debut < longueur; debut += bloc)
        {
            const auto n = std::min (bloc, longueur - debut);
            float* pointeurs[2] = {};
            for (size_t c = 0; c < std::min<size_t> (canaux.size(), 2); ++c)
                pointeurs[c] = canaux[c].data() + debut;
            moteur.traiter (pointeurs, (int) canaux.size(), n, reglages, transportA (debut));
        }
        return canaux;
    }
};

inline Motif motifAvecMuets (std::initializer_list<int> muets)
{
    Motif motif;
    for (const auto k : muets)
        motif[(size_t) k].actif = false;
    return motif;
}

// Premier échantillon du pas k quand un pas dure L échantillons depuis l'échantillon 0.
inline long long debutDuPas (int k, double L)
{
    return (long long) std::ceil (k * L);
}
