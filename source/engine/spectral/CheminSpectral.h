#pragma once

#include "CanalSpectral.h"
#include "Decaleur.h"
#include "Porteuse.h"
#include "engine/Lissage.h"
#include "engine/sequence/Sequenceur.h"

#include <vector>

// Ce que le chemin spectral lit à chaque échantillon.
struct CommandeSpectrale
{
    const ValeursLissees& lisse;
    const ValeursLissees& cibles;
    const EtatPas& pas;
    const Sequenceur& sequenceur;   // la note au centre de chaque trame
    double noteRobot;
    int i;                          // index dans le bloc
};

// Le retard sec, les anneaux des canaux, la porteuse du robot et le fondu d'engagement, sur une
// position commune à tous les anneaux de N. Chaque chemin qui en sort est retardé d'exactement N.
class CheminSpectral
{
public:
    static constexpr int canauxMax = Decaleur::canauxMax;

    void preparer (double sampleRate, int numChannels);   // alloue
    void reinitialiser() noexcept;

    int latence() const noexcept  { return tailleTrame; }
    int position() const noexcept { return positionAnneaux; }

    // Les bancs et les tests comparent avec un chemin qui calcule ses trames même au repos.
    void calculerToujoursLesTrames (bool oui) noexcept { toujoursCalculer = oui; }

    // Un échantillon de chaque canal. entree : le signal brut, rangé dans le retard sec ;
    // apresBande : la sortie de la bande, qui entre dans les trames. sec : l'entrée d'il y a N ;
    // voix : la sortie du fondu entre l'entrée de la bande d'il y a N et le chemin spectral.
    void traiter (const CommandeSpectrale& commande, const float* entree, const float* apresBande,
                  float* sec, float* voix, int numChannels) noexcept;

private:
    void reprendreLesTrames() noexcept;
    void traiterTrame (const CommandeSpectrale& commande, int numChannels) noexcept;

    double sampleRate = 44100.0;
    int tailleTrame = 2048;
    int saut = 256;

    Decaleur decaleur;
    std::vector<CanalSpectral> canaux;
    std::vector<std::vector<float>> retardsSecs;
    Porteuse porteuse;
    int positionAnneaux = 0;

    float a30 = 0.0f;   // fondu d'engagement : 30 ms
    float engagement = 0.0f;

    // Au repos (rien ne demande le chemin spectral et le fondu est tout sec), aucune trame n'est
    // calculée ; à la reprise, le fondu attend que l'addition-recouvrement soit pleine.
    bool toujoursCalculer = false;
    bool tramesActives = false;
    int tramesDepuisReprise = 0;
    bool porteuseActive = false;

    // Vrai tant que les deux canaux ont toujours reçu les mêmes échantillons depuis la dernière
    // reprise : une voix mono sur une piste stéréo. La trame du second est alors celle du premier,
    // au bit près celle du moteur en mono.
    bool jumeaux = true;
};
