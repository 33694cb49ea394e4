#pragma once

#include <vector>

// Ce qu'une transposition garde d'un son : sa hauteur, son fondamental, un partiel seul, et sur
// une voix enregistrée la part de ses trames voisées qui tombent sur la note visée. Les rendus sont
// alignés sur leur entrée (latence retirée). Sans JUCE.
namespace justesse
{
    // Une voyelle tenue à f0 transposée d'un rapport : hauteur lue (YIN, toute l'étendue d'une voix)
    // sur la partie tenue, et niveau du fondamental sous le plus fort partiel, avant et après.
    struct Voyelle
    {
        double cibleHz = 0.0, f0Hz = 0.0;
        double ecartCents = 0.0;          // de la hauteur lue à la cible ; −9999 sans trame voisée
        double fondamentalEntreeDb = 0.0, fondamentalSortieDb = 0.0;   // sous le plus fort (≤ 0)
        double perteFondamentalDb() const { return fondamentalEntreeDb - fondamentalSortieDb; }
    };
    Voyelle voyelle (const std::vector<float>& entree, const std::vector<float>& sortie,
                     double f0, double rapport, double fs);

    // Une sinusoïde de fréquence f transposée d'un rapport : la cible est-elle le plus fort partiel,
    // son niveau face à l'entrée, et le plus fort partiel ailleurs sous elle.
    struct Ton
    {
        double cibleHz = 0.0;
        bool cibleLaPlusForte = false;
        double niveauDb = 0.0;          // cible de sortie − sinusoïde d'entrée
        double autreHz = 0.0, autreDb = 0.0;   // le plus fort ailleurs, sous la cible de sortie
    };
    Ton ton (const std::vector<float>& entree, const std::vector<float>& sortie, double f, double rapport, double fs);

    // Une voix enregistrée : parmi ses trames voisées, la part dont la sortie (non muette) se lit à
    // moins de 50 cents de la hauteur d'entrée transposée, et celle qui tombe une octave au-dessus ou
    // au-dessous. La sortie est d'abord recalée sur l'entrée (enveloppes d'énergie, ±200 ms) :
    // tous les rendus ne retirent pas leur latence.
    struct Suivi
    {
        int trames = 0;
        double surLaCible = 0.0, octaveDessus = 0.0, octaveDessous = 0.0;   // fractions, de 0 à 1
        double f0EntreeHz = 0.0;
        struct Manquee
        {
            double temps = 0.0, f0Entree = 0.0, f0Sortie = 0.0, aperiodiciteEntree = 0.0, aperiodiciteSortie = 0.0;
        };
        std::vector<Manquee> manquees;   // les trames voisées hors de la note, dans l'ordre
    };
    Suivi suivi (const std::vector<float>& entree, const std::vector<float>& sortie, double demiTons, double fs);

    // Le même sur une sortie déjà alignée sur l'entrée (un rendu d'Ondrise, latence retirée) : sur un
    // son tenu, les enveloppes d'énergie n'ont rien à corréler, le recalage s'y trompe. Une trame
    // tous les sautMs : sur une voix courte, 10 ms laissent une trame peser plus de 2 points.
    Suivi suiviAligne (const std::vector<float>& entree, const std::vector<float>& sortie, double demiTons, double fs,
                       double sautMs = 10.0);

    // Le même sur une sortie de latence inconnue, sur un son tenu : le décalage de trames (de 10 ms,
    // ±200 ms) qui met le plus de trames sur la note.
    Suivi suiviAuMieux (const std::vector<float>& entree, const std::vector<float>& sortie, double demiTons, double fs);

    // Le décalage (échantillons) qui recale b sur a : b[i + d] ≈ a[i], par la corrélation de leurs
    // enveloppes d'énergie (millisecondes) sur ±200 ms.
    int decalage (const std::vector<float>& a, const std::vector<float>& b, double fs);
    std::vector<float> recaler (const std::vector<float>& b, int decalage);

    // x réduit à la bande basHz..hautHz (0 : sans cette borne) par sa transformée entière, les bords
    // adoucis sur 200 Hz : la hauteur que lit YIN dans une partie du spectre seulement.
    std::vector<float> bande (const std::vector<float>& x, double fs, double basHz, double hautHz);
}
