#include "Sequenceur.h"

#include "engine/Bornes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
    constexpr double longueursPas[] = { 1.0, 0.5, 0.25, 0.125 };
    static_assert (bornesReglages.max.longueur == nombrePas && std::size (longueursPas) == (size_t) bornesReglages.max.vitesse + 1);
}

void Sequenceur::preparer (double sr) noexcept
{
    sampleRate = sr;
    reinitialiser();
}

void Sequenceur::debutBloc (const Reglages& reglages, const Transport& transport, const MotifAtomique& motif) noexcept
{
    if (transport.valide && transport.tempo > Transport::tempoMin && transport.tempo < Transport::tempoMax)
        tempoCourant = transport.tempo;

    // une position non finie ferait sortir l'index des tableaux : on garde la nôtre
    if (transport.valide && transport.enLecture && std::isfinite (transport.position))
        positionBloc = transport.position;

    noiresParEchantillon = tempoCourant / 60.0 / sampleRate;
    longueurPas = longueursPas[borne (reglages, &Reglages::vitesse)] * (reglages.ternaire ? 2.0 / 3.0 : 1.0);
    nbPas = borne (reglages, &Reglages::longueur);
    sequence = reglages.sequence;

    motifBloc = motif.lire();
    avecNotes = false;
    if (sequence)
        for (int k = 0; k < nbPas; ++k)
            avecNotes = avecNotes || motifBloc[(std::size_t) k].note != 0;
}

void Sequenceur::finBloc (int numSamples) noexcept
{
    positionBloc += numSamples * noiresParEchantillon;
}

int Sequenceur::indexA (double temps) const noexcept
{
    return indexDuPas (std::floor (temps / longueurPas));
}

// pas : un nombre entier de pas depuis le temps 0.
int Sequenceur::indexDuPas (double pas) const noexcept
{
    auto reste = std::fmod (pas, (double) nbPas);
    if (reste < 0.0)
        reste += nbPas;
    return std::clamp ((int) reste, 0, nbPas - 1);
}

EtatPas Sequenceur::pasA (int i) const noexcept
{
    const auto x = (positionBloc + i * noiresParEchantillon) / longueurPas;
    const auto entier = std::floor (x);

    EtatPas pas;
    pas.index = indexDuPas (entier);
    pas.position = x - entier;
    const auto& p = motifBloc[(std::size_t) pas.index];
    pas.actif = p.actif;
    pas.note = sequence ? p.note : 0;
    pas.tape = (sequence && pas.actif) ? p.tape : sansTape;
    return pas;
}

int32_t Sequenceur::noteAuCentreTrame (int i, int tailleTrame) const noexcept
{
    if (! sequence)
        return 0;
    return motifBloc[(std::size_t) indexA (positionBloc + (i - tailleTrame / 2) * noiresParEchantillon)].note;
}

int Sequenceur::pasEntendu (int numSamples, int latence) const noexcept
{
    return sequence ? indexA (positionBloc + (numSamples - latence) * noiresParEchantillon) : -1;
}
