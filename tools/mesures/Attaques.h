#pragma once

#include <vector>

// Les attaques et la propreté d'un son transposé : le matériau (voyelle harmonique, clics posés
// dessus, sons tenus qui ne doivent pas passer pour des attaques) et leurs mesures. L'outil
// ondrise-attaques et les tests les lisent de la même façon.
namespace attaques
{
    constexpr double frequence = 48000.0;

    // Amplitude relative d'une voyelle « a » à la fréquence f (Hz) : trois formants sur une
    // source qui descend de 6 dB par octave. Son maximum vaut 1 vers le premier formant.
    double enveloppeA (double f);

    // Une voyelle « a » harmonique de n échantillons, de crête `crete` : partiels jusqu'à Nyquist
    // à l'amplitude de l'enveloppe. Vibrato : profondeur en cents (crête) à `hzVibrato` ;
    // trémolo : profondeur 0..1 de l'amplitude à `hzTremolo`.
    struct Voyelle
    {
        double f0 = 150.0;
        double centsVibrato = 0.0, hzVibrato = 6.0;
        double tremolo = 0.0, hzTremolo = 6.0;
    };
    std::vector<float> voyelle (const Voyelle& v, int n, double crete, double fs = frequence);

    // Le matériau des clics : 3 s à 48 kHz, un clic d'un échantillon de 0,8 toutes les 0,25 s
    // (le premier à 0,25 s) sur une voyelle « a » à 150 Hz de crête 36 dB plus bas. `sans` : la
    // voyelle seule ; la différence des deux rendus est la réponse aux clics.
    struct Clics
    {
        std::vector<float> avec, sans;
        std::vector<int> instants;
    };
    Clics clics (double fs = frequence);
    std::vector<int> instantsDesClics (int n, double fs = frequence);

    // La réponse à un clic : r = rendu avec − rendu sans, lue autour de son instant d'entrée.
    // Largeur : le temps où |r| atteint −20 dB de sa crête, à 20 ms d'elle au plus (ms) ;
    // pré-écho : efficace de 10 ms à 1 ms avant la crête sur celle des 2 ms qui l'entourent (dB) ;
    // plancher : de même, de 100 à 150 ms après la crête, loin de ce clic et du suivant (ce que les
    // clics ont changé pour de bon dans le rendu de la voyelle).
    struct Reponse
    {
        double largeurMs = 0.0, preEchoDb = 0.0, plancherDb = 0.0;
        int crete = 0;   // l'échantillon de la crête
    };
    std::vector<Reponse> reponses (const std::vector<float>& avec, const std::vector<float>& sans,
                                   const std::vector<int>& instants, double fs = frequence);
    Reponse mediane (const std::vector<Reponse>& r);

    // La propreté d'un son harmonique de fondamental f0 (Hz), lue sur n échantillons depuis debut
    // (fenêtre de Blackman-Harris, n puissance de deux). Sur la grille : à moins de
    // max (0,12 f0, 4 cases de l'analyse) d'un harmonique, 0 exclu.
    struct Proprete
    {
        double horsGrilleDb = -300.0;      // énergie hors de la grille sur l'énergie totale
        double partielHorsGrilleDb = -300.0;   // plus grand pic hors grille sous le plus fort harmonique
        double frequencePartiel = 0.0;     // Hz, celle de ce pic
        double harmoniquePlusFortHz = 0.0;
    };
    Proprete proprete (const std::vector<float>& y, int debut, int n, double f0, double fs = frequence);
}
