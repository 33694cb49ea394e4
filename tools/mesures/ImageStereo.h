#pragma once

#include <cstddef>
#include <vector>

// L'image stéréo d'un signal à deux canaux, telle qu'un ingénieur de mastering la lit : la part
// du côté (G − D) / 2 face au milieu (G + D) / 2, la corrélation des canaux, leur équilibre.
namespace image
{
    struct Image
    {
        double coteSurMilieuDb = 0.0;   // 10 log10 (Σ côté² / Σ milieu²) ; −300 pour des canaux identiques
        double correlation = 0.0;       // Σ g d / √(Σ g² Σ d²), de −1 à 1
    };

    Image mesurer (const float* gauche, const float* droite, std::size_t n);

    // Le décalage de la droite sur la gauche, en échantillons, qui les corrèle le mieux, de
    // −decalageMax à decalageMax, et cette corrélation : une image de deux micros écartés.
    struct Decalage
    {
        int echantillons = 0;
        double correlation = 0.0;
    };
    Decalage meilleurDecalage (const float* gauche, const float* droite, std::size_t n, int decalageMax);

    // La corrélation de x avec lui-même décalé : celle qu'aurait la paire (x, x retardé).
    double autocorrelation (const float* x, std::size_t n, int decalage);

    // L'écart de niveau gauche sur droite (dB) de chaque trame de `trame` échantillons dont le
    // milieu est à moins de `sousLaPlusForte` dB de la trame la plus forte : les trames voisées.
    std::vector<double> equilibres (const float* gauche, const float* droite, std::size_t n,
                                    std::size_t trame, double sousLaPlusForte);

    double niveauCreteDb (const float* x, std::size_t n);   // dBFS ; −300 pour le silence numérique
}
