#pragma once

#include "Lissage.h"
#include "Reglages.h"
#include "engine/sequence/Bande.h"
#include "engine/sequence/Gate.h"
#include "engine/sequence/Motif.h"
#include "engine/sequence/Sequenceur.h"
#include "engine/spectral/CheminSpectral.h"
#include "engine/textures/RingMod.h"
#include "engine/textures/Texture.h"

#include <atomic>

// Tout le chemin du signal. Chaque chemin qui atteint la sortie est retardé d'exactement N
// échantillons : la latence du moteur est N.
class MoteurVoix
{
public:
    static constexpr int canauxMax = CheminSpectral::canauxMax;

    // Alloue et remet tout à zéro, sauf le motif, le tempo et la graine du hasard.
    void preparer (double sampleRate, int numChannels);

    // Remet tout à zéro comme la préparation, sans rien allouer : après un arrêt ou un saut de
    // l'hôte, rien de ce qui précède ne rejoue. Le motif, le tempo et la graine restent.
    void reinitialiser() noexcept;

    int latence() const noexcept { return chemin.latence(); }

    // Transforme le bloc sur place ; n'alloue rien, ne verrouille rien.
    void traiter (float* const* canaux, int numChannels, int numSamples,
                  const Reglages& reglages, const Transport& transport) noexcept;

    Motif lireMotif() const noexcept                     { return motif.lire(); }
    void ecrireMotif (const Motif& m) noexcept           { motif.ecrire (m); }
    void ecrirePas (int index, const Pas& pas) noexcept  { motif.ecrirePas (index, pas); }

    // Les bancs et les tests comparent avec un moteur qui calcule ses trames même au repos.
    void calculerToujoursLesTrames (bool oui) noexcept { chemin.calculerToujoursLesTrames (oui); }

    // Les attaques que le chemin spectral a suivies depuis la préparation (une par paire liée) ;
    // les tests comparent aussi avec un moteur qui ne les suit pas.
    int attaquesSuivies() const noexcept { return chemin.attaquesSuivies(); }
    void suivreLesAttaques (bool oui) noexcept { chemin.suivreLesAttaques (oui); }

    int pasCourant() const noexcept      { return pasPublie.load(); }
    double tempoCourant() const noexcept { return tempoPublie.load(); }

private:
    ValeursLissees ciblesDuBloc (const Reglages& reglages) const noexcept;

    double sampleRate = 44100.0;
    int nbCanaux = 0;
    bool prepare = false;

    MotifAtomique motif;
    Sequenceur sequenceur;
    Gate gate;
    Bande bande;
    CheminSpectral chemin;
    RingMod ringMod;
    Texture texture;

    ValeursLissees lisse;
    // Après une préparation ou une remise à zéro, rien n'a encore sonné : le premier bloc part des
    // réglages tels qu'ils sont, sans glisser vers eux.
    bool depart = true;

    std::atomic<int> pasPublie { -1 };
    std::atomic<double> tempoPublie { Transport::tempoParDefaut };
};
