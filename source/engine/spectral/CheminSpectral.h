#pragma once

#include "CanalSpectral.h"
#include "Robot.h"
#include "TrameSpectrale.h"
#include "engine/Lissage.h"

#include <cstdint>
#include <vector>

// Ce que le chemin spectral lit à chaque échantillon.
struct CommandeSpectrale
{
    const ValeursLissees& lisse;
    const ValeursLissees& cibles;
    int32_t notePas;         // la note du pas joué, 0 sans séquenceur
    bool motifAvecNotes;     // un pas du motif joué porte une note
    double noteRobot;
};

// Le retard sec, les anneaux des canaux, la porteuse du robot et le fondu d'engagement, sur une
// position commune à tous les anneaux de N. Chaque chemin qui en sort est retardé d'exactement N.
class CheminSpectral
{
public:
    static constexpr int canauxMax = TrameSpectrale::canauxMax;

    void preparer (double sampleRate, int numChannels);   // alloue
    void reinitialiser() noexcept;

    int latence() const noexcept  { return trame.taille(); }
    int position() const noexcept { return positionAnneaux; }

    // Les bancs et les tests comparent avec un chemin qui calcule ses trames même au repos.
    void calculerToujoursLesTrames (bool oui) noexcept { toujoursCalculer = oui; }

    // Les attaques suivies depuis la préparation ; les tests comparent aussi avec un chemin qui ne
    // les suit pas.
    int attaquesSuivies() const noexcept { return trame.attaquesSuivies(); }
    void suivreLesAttaques (bool oui) noexcept { trame.suivreLesAttaques (oui); }

    // Un échantillon de chaque canal. entree : le signal brut, rangé dans le retard sec ;
    // apresBande : la sortie de la bande, qui entre dans les trames. sec : l'entrée d'il y a N ;
    // voix : la sortie du fondu entre l'entrée de la bande d'il y a N et le chemin spectral.
    void traiter (const CommandeSpectrale& commande, const float* entree, const float* apresBande,
                  float* sec, float* voix, int numChannels) noexcept;

    // Après traiter : la position vient d'atteindre un multiple du saut, une trame est à calculer.
    // Le saut est une puissance de deux : un masque, pas une division à chaque échantillon.
    bool trameDue() const noexcept { return tramesActives && (positionAnneaux & (saut - 1)) == 0; }

    // noteCentre : la note du pas au centre de la trame, 0 sans séquenceur.
    void traiterTrame (float noteCentre, const ValeursLissees& lisse, double noteRobot, int numChannels) noexcept;

private:
    void reprendreLesTrames() noexcept;
    Disposition disposition (int numChannels) noexcept;

    double sampleRate = 44100.0;
    int saut = 256;

    TrameSpectrale trame;
    Robot robot;
    std::vector<CanalSpectral> canaux;
    std::vector<std::vector<float>> retardsSecs;
    int positionAnneaux = 0;

    float a30 = 0.0f;   // fondu d'engagement : 30 ms
    float engagement = 0.0f;

    // Au repos (rien ne demande le chemin spectral et le fondu est tout sec), aucune trame n'est
    // calculée ; à la reprise, le fondu attend que l'addition-recouvrement soit pleine.
    bool toujoursCalculer = false;
    bool tramesActives = false;
    int tramesDepuisReprise = 0;
    // Le premier échantillon depuis la remise à zéro : les anneaux sont muets, les trames qui
    // auraient précédé aussi ; rien à amorcer ni à fondre.
    bool depart = true;

    // Vrai tant que les deux canaux ont toujours reçu les mêmes échantillons depuis la dernière
    // reprise : une voix mono sur une piste stéréo.
    bool jumeaux = true;
};
