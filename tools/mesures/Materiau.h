#pragma once

#include <string>
#include <vector>

// Le matériau des grilles de justesse : voyelles harmoniques tenues (a, e, i, o, u), sinusoïdes,
// et clics posés sur une voyelle. Sans JUCE : les tests du moteur et l'outil ondrise-voix le
// fabriquent de la même façon, aux mêmes octets.
namespace materiau
{
    enum class Voyelle { a, e, i, o, u };
    Voyelle voyelleNommee (char lettre);   // 'a' … 'u' ; std::invalid_argument sinon
    char lettre (Voyelle v);

    // Amplitude relative de la voyelle à la fréquence f (Hz) : quatre formants sur une source qui
    // descend de 6 dB par octave au-dessus de 100 Hz. Son maximum vaut 1.
    double enveloppe (Voyelle v, double f);

    // La voyelle tenue à f0, de n échantillons et de crête `crete` : tous les partiels sous
    // Nyquist à l'amplitude de l'enveloppe, phases éparpillées.
    std::vector<float> voyelle (Voyelle v, double f0, int n, double crete, double fs);

    // La voyelle chantée : son fondamental ondule de ±cents autour de f0 à frequenceVibrato Hz,
    // chaque partiel à l'amplitude de l'enveloppe là où il passe ; dessous, un souffle (des
    // sinusoïdes tous les 5 Hz, fréquences et phases tirées d'un germe fixe) à l'amplitude de
    // l'enveloppe, souffleDb sous les harmoniques (rien à −180 dB et en dessous). Ce qui sépare une
    // voix chantée d'une voyelle tenue : des harmoniques qui glissent, et du bruit entre eux.
    std::vector<float> chantee (Voyelle v, double f0, double cents, double frequenceVibrato, double souffleDb, int n,
                                double crete, double fs);

    std::vector<float> sinus (double f, int n, double amplitude, double fs);

    // Un clic d'un échantillon de 0,8 toutes les 0,25 s (le premier à 0,25 s) sur la voyelle à f0,
    // 36 dB plus bas ; `sans` : la voyelle seule. La différence des deux rendus est la réponse.
    struct Clics
    {
        std::vector<float> avec, sans;
        std::vector<int> instants;
    };
    Clics clics (Voyelle v, double f0, double secondes, double fs);
}
