#pragma once

#include "engine/maths/TamponAligne.h"
#include "engine/spectral/Transformee.h"

#include <vector>

// La hauteur d'un son telle qu'une oreille la lit : YIN (différence cumulée normalisée, premier
// creux sous le seuil), cherchée sur toute l'étendue d'une voix et non autour d'une attente, trame
// par trame avec une décision de voisement ; et le niveau d'un partiel face au plus fort.
namespace hauteur
{
    struct Reglage
    {
        double fMin = 35.0, fMax = 2200.0;   // Hz : de la voix la plus grave transposée à la plus aiguë
        double seuil = 0.15;                 // creux de la différence normalisée sous lequel on est voisé
        double sautMs = 10.0;
        double silenceDb = 50.0;             // trame plus faible que la plus forte d'autant : muette
    };

    struct Trame
    {
        double temps = 0.0;        // s, le début de la trame
        double f0 = 0.0;           // Hz ; 0 si la trame est muette
        double aperiodicite = 1.0; // le creux retenu (0 : périodique)
        bool voisee = false;
    };

    std::vector<Trame> suivre (const std::vector<float>& x, double fs, const Reglage& r = {});

    // La médiane des f0 des trames voisées (0 s'il n'y en a pas).
    double mediane (const std::vector<Trame>& trames);
    double f0 (const std::vector<float>& x, double fs, const Reglage& r = {});

    // Sur n échantillons depuis debut (Blackman-Harris à quatre termes, complété de zéros jusqu'à
    // une puissance de deux) : le partiel le plus proche de f (le plus grand pic à ±3 % de f, au
    // moins six cases), le plus fort de tout le spectre au-dessus de 20 Hz, et le plus fort hors de
    // la région du premier. Niveaux en dB de l'amplitude d'une sinusoïde (0 dB : amplitude 1).
    struct Partiel
    {
        double frequence = 0.0, niveauDb = -300.0;
    };
    struct Partiels
    {
        Partiel proche, plusFort, plusFortAilleurs;
        double procheSurPlusFortDb() const { return proche.niveauDb - plusFort.niveauDb; }
    };
    Partiels partiels (const std::vector<float>& x, int debut, int n, double fs, double f);

    // L'ordre de la plus petite puissance de deux qui contient n échantillons.
    int ordrePour (int n);

    // Une transformée du moteur de 2^ordre points et ses deux tableaux (N et N + 2 flottants).
    struct Transformation
    {
        explicit Transformation (int ordre);

        int taille = 0;
        Transformee fft;
        TamponAligne signal, spectre;
    };
    // La transformée du moteur ne promet pas l'échelle de son inverse : on la mesure (signal : N
    // échantillons, spectre : N + 2, tous deux écrasés).
    double echelleInverse (Transformee& fft, TamponAligne& signal, TamponAligne& spectre);
}
