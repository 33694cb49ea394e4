#pragma once

#include "Motif.h"
#include "engine/Reglages.h"

// Le pas joué à un échantillon.
struct EtatPas
{
    int index = 0;
    double position = 0.0;   // 0..1 dans le pas
    bool actif = true;
    int32_t note = 0;        // 0 quand le séquenceur est éteint
    int32_t tape = sansTape; // 0 quand le séquenceur est éteint ou le pas muet
};

// Horloge du séquenceur : suit la position de l'hôte quand il joue, tourne seule sinon.
class Sequenceur
{
public:
    void preparer (double sampleRate) noexcept;
    void reinitialiser() noexcept { positionBloc = 0.0; }   // le tempo reste

    // Le motif est lu une fois par bloc : tout le bloc entend les mêmes pas.
    void debutBloc (const Reglages& reglages, const Transport& transport, const MotifAtomique& motif) noexcept;
    void finBloc (int numSamples) noexcept;

    EtatPas pasA (int i) const noexcept;
    int indexA (double temps) const noexcept;
    int indexDuPas (double pas) const noexcept;
    int32_t noteAuCentreTrame (int i, int tailleTrame) const noexcept;
    bool motifAvecNotes() const noexcept  { return avecNotes; }
    int pasEntendu (int numSamples, int latence) const noexcept;

    bool allume() const noexcept          { return sequence; }
    double tempo() const noexcept         { return tempoCourant; }
    double temps() const noexcept         { return positionBloc; }

private:
    double sampleRate = 44100.0;
    double tempoCourant = Transport::tempoParDefaut;   // gardé d'une préparation à l'autre
    double positionBloc = 0.0;     // en noires, premier échantillon du bloc
    double noiresParEchantillon = 0.0;
    double longueurPas = 0.25;
    int nbPas = nombrePas;
    bool sequence = false;
    Motif motifBloc;
    bool avecNotes = false;
};
