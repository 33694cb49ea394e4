#pragma once

#include "Anneau.h"
#include "Bande.h"
#include "Canal.h"
#include "Decaleur.h"
#include "Gate.h"
#include "Lissage.h"
#include "Motif.h"
#include "Porteuse.h"
#include "Reglages.h"
#include "Sequenceur.h"
#include "Texture.h"

#include <atomic>
#include <vector>

// Tout le chemin du signal. Chaque chemin qui atteint la sortie est retardé d'exactement N
// échantillons : la latence du moteur est N.
class MoteurVoix
{
public:
    using Canal = CanalSpectral;

    static constexpr int canauxMax = 2;

    // Alloue et remet tout à zéro, sauf le motif, le tempo et la graine du hasard.
    void preparer (double sampleRate, int numChannels);

    int latence() const noexcept { return tailleTrame; }

    // Transforme le bloc sur place ; n'alloue rien, ne verrouille rien.
    void traiter (float* const* canaux, int numChannels, int numSamples,
                  const Reglages& reglages, const Transport& transport) noexcept;

    Motif lireMotif() const noexcept                     { return motif.lire(); }
    void ecrireMotif (const Motif& m) noexcept           { motif.ecrire (m); }
    void ecrirePas (int index, const Pas& pas) noexcept  { motif.ecrirePas (index, pas); }

    // Les bancs et les tests comparent avec un moteur qui calcule ses trames même au repos.
    void calculerToujoursLesTrames (bool oui) noexcept { toujoursCalculer = oui; }

    int pasCourant() const noexcept      { return pasPublie.load(); }
    double tempoCourant() const noexcept { return tempoPublie.load(); }

private:
    ValeursLissees ciblesDuBloc (const Reglages& reglages) const noexcept;
    void traiterTrame (int i, int C, double noteRobot) noexcept;
    void reprendreLesTrames() noexcept;

    double sampleRate = 44100.0;
    int tailleTrame = 2048;
    int saut = 256;
    int nbCanaux = 0;
    bool prepare = false;

    Decaleur decaleur;
    std::vector<Canal> canauxSpectraux;
    std::vector<std::vector<float>> retardsSecs;
    int position = 0;   // position commune à tous les anneaux de N

    MotifAtomique motif;
    Sequenceur sequenceur;
    Gate gate;
    Bande bande;
    Porteuse porteuse;
    Anneau anneau;
    Texture texture;

    ValeursLissees lisse;
    float engagement = 0.0f;

    // Au repos (rien ne demande le chemin spectral et le fondu est tout sec), aucune trame n'est
    // calculée ; à la reprise, le fondu attend que l'addition-recouvrement soit pleine.
    bool toujoursCalculer = false;
    bool tramesActives = false;
    int tramesDepuisReprise = 0;
    bool porteuseActive = false;

    std::atomic<int> pasPublie { -1 };
    std::atomic<double> tempoPublie { 120.0 };
};
