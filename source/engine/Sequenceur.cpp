#include "Sequenceur.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double longueursPas[] = { 1.0, 0.5, 0.25, 0.125 };
    constexpr double tempoMin = 20.0, tempoMax = 400.0;
}

void Sequenceur::preparer (double sr) noexcept
{
    sampleRate = sr;
    positionBloc = 0.0;
}

void Sequenceur::debutBloc (const Reglages& reglages, const Transport& transport) noexcept
{
    if (transport.valide && transport.tempo > tempoMin && transport.tempo < tempoMax)
        tempoCourant = transport.tempo;

    // une position non finie ferait sortir l'index des tableaux : on garde la nôtre
    if (transport.valide && transport.enLecture && std::isfinite (transport.position))
        positionBloc = transport.position;

    noiresParEchantillon = tempoCourant / 60.0 / sampleRate;
    longueurPas = longueursPas[std::clamp (reglages.vitesse, 0, 3)] * (reglages.ternaire ? 2.0 / 3.0 : 1.0);
    nbPas = std::clamp (reglages.longueur, 1, nombrePas);
    sequence = reglages.sequence;
}

void Sequenceur::finBloc (int numSamples) noexcept
{
    positionBloc += numSamples * noiresParEchantillon;
}

int Sequenceur::indexA (double temps) const noexcept
{
    auto reste = std::fmod (std::floor (temps / longueurPas), (double) nbPas);
    if (reste < 0.0)
        reste += nbPas;
    return std::clamp ((int) reste, 0, nbPas - 1);
}

EtatPas Sequenceur::pasA (int i, const MotifAtomique& motif) const noexcept
{
    const auto x = (positionBloc + i * noiresParEchantillon) / longueurPas;
    const auto entier = std::floor (x);

    EtatPas pas;
    pas.index = indexA (positionBloc + i * noiresParEchantillon);
    pas.position = x - entier;
    pas.actif = motif.actif (pas.index);
    pas.note = sequence ? motif.note (pas.index) : 0;
    pas.tape = (sequence && pas.actif) ? motif.tape (pas.index) : sansTape;
    return pas;
}

int32_t Sequenceur::noteAuCentreTrame (int i, int tailleTrame, const MotifAtomique& motif) const noexcept
{
    if (! sequence)
        return 0;
    return motif.note (indexA (positionBloc + (i - tailleTrame / 2) * noiresParEchantillon));
}

bool Sequenceur::motifAvecNotes (const MotifAtomique& motif) const noexcept
{
    if (! sequence)
        return false;
    for (int k = 0; k < nbPas; ++k)
        if (motif.note (k) != 0)
            return true;
    return false;
}

int Sequenceur::pasEntendu (int numSamples, int latence) const noexcept
{
    return sequence ? indexA (positionBloc + (numSamples - latence) * noiresParEchantillon) : -1;
}
