#include "MoteurVoix.h"

#include "Bornes.h"

#include <algorithm>
#include <cmath>

namespace
{
    float coefficientUnPole (double secondes, double sampleRate) noexcept
    {
        return (float) (1.0 - std::exp (-1.0 / (secondes * sampleRate)));
    }

}

void MoteurVoix::preparer (double sr, int numChannels)
{
    sampleRate = sr > 0.0 ? sr : 44100.0;
    nbCanaux = std::clamp (numChannels, 1, canauxMax);

    chemin.preparer (sampleRate, nbCanaux);
    sequenceur.preparer (sampleRate);
    bande.preparer (sampleRate, nbCanaux);
    gate.preparer (chemin.latence());
    ringMod.preparer (sampleRate);
    texture.preparer (sampleRate, nbCanaux);

    depart = true;
    prepare = true;
}

void MoteurVoix::reinitialiser() noexcept
{
    chemin.reinitialiser();
    sequenceur.reinitialiser();
    bande.reinitialiser();
    gate.reinitialiser();
    ringMod.reinitialiser();
    texture.reinitialiser();
    depart = true;
}

ValeursLissees MoteurVoix::ciblesDuBloc (const Reglages& r) const noexcept
{
    ValeursLissees cible;
    // Un réglage aberrant ne doit jamais produire un rapport infini.
    cible.pitch = borneOuDefaut (r, &Reglages::pitch);
    cible.formant = borneOuDefaut (r, &Reglages::formant);
    cible.robot = borne (r, &Reglages::robot) / 100.0f;
    cible.ring = borne (r, &Reglages::ring) / 100.0f;
    cible.drive = borne (r, &Reglages::drive) / 100.0f;
    cible.crush = borne (r, &Reglages::crush) / 100.0f;
    cible.eau = borne (r, &Reglages::eau) / 100.0f;
    cible.mix = borne (r, &Reglages::mix) / 100.0f;
    cible.gain = std::pow (10.0f, borne (r, &Reglages::sortie) / 20.0f);
    return cible;
}

void MoteurVoix::traiter (float* const* canaux, int numChannels, int numSamples,
                          const Reglages& reglages, const Transport& transport) noexcept
{
    const auto C = std::min (nbCanaux, numChannels);
    if (numSamples < 1 || C < 1 || ! prepare)
        return;

    sequenceur.debutBloc (reglages, transport, motif);
    tempoPublie.exchange (sequenceur.tempo());

    const auto a20 = coefficientUnPole (0.020, sampleRate);
    gate.debutBloc (reglages, sampleRate);
    const auto cibles = ciblesDuBloc (reglages);
    if (depart)
        lisse = cibles;
    depart = false;
    const auto noteRobot = (double) borneOuDefaut (reglages, &Reglages::noteRobot);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto pas = sequenceur.pasA (i);
        lisse.approcher (cibles, a20);
        const auto gateRetarde = gate.traiter (pas, sequenceur.allume(), chemin.position());

        float entree[canauxMax], apresBande[canauxMax], sec[canauxMax], avantRing[canauxMax], voix[canauxMax];
        for (int c = 0; c < C; ++c)
            entree[c] = canaux[c][i];

        bande.traiter (pas, entree, apresBande, C);
        chemin.traiter ({ lisse, cibles, pas.note, sequenceur.motifAvecNotes(), noteRobot }, entree, apresBande, sec, avantRing, C);
        if (chemin.trameDue())
            chemin.traiterTrame ((float) sequenceur.noteAuCentreTrame (i, chemin.latence()), lisse, noteRobot, C);

        const auto facteurRing = ringMod.facteur (reglages.freqRing, lisse.ring);
        for (int c = 0; c < C; ++c)
            voix[c] = lisse.ring > seuilEtage ? avantRing[c] * facteurRing : avantRing[c];

        texture.traiter (i, lisse, avantRing, voix, C);

        for (int c = 0; c < C; ++c)
            canaux[c][i] = ((1.0f - lisse.mix) * sec[c] + voix[c] * gateRetarde * lisse.mix) * lisse.gain;
    }

    pasPublie.exchange (sequenceur.pasEntendu (numSamples, chemin.latence()));
    sequenceur.finBloc (numSamples);
}
