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

    // Au-delà de la plage des paramètres, mais borné : un réglage aberrant ne doit
    // jamais produire un rapport infini.
    constexpr float demiTonsMax = 48.0f;
}

void MoteurVoix::preparer (double sr, int numChannels)
{
    sampleRate = sr > 0.0 ? sr : 44100.0;
    nbCanaux = std::clamp (numChannels, 1, canauxMax);

    chemin.preparer (sampleRate, nbCanaux);
    sequenceur.preparer (sampleRate);
    bande.preparer (sampleRate, nbCanaux);
    gate.preparer (chemin.latence());
    anneau.preparer (sampleRate);
    texture.preparer (sampleRate, nbCanaux);

    lisse = {};
    prepare = true;
}

void MoteurVoix::reinitialiser() noexcept
{
    chemin.reinitialiser();
    sequenceur.reinitialiser();
    bande.reinitialiser();
    gate.reinitialiser();
    anneau.reinitialiser();
    texture.reinitialiser();
    lisse = {};
}

ValeursLissees MoteurVoix::ciblesDuBloc (const Reglages& r) const noexcept
{
    ValeursLissees cible;
    cible.pitch = bornerOuRepli (r.pitch, -demiTonsMax, demiTonsMax, 0.0f);
    cible.formant = bornerOuRepli (r.formant, -demiTonsMax, demiTonsMax, 0.0f);
    cible.robot = borner (r.robot, 0.0f, 100.0f) / 100.0f;
    cible.ring = borner (r.ring, 0.0f, 100.0f) / 100.0f;
    cible.drive = borner (r.drive, 0.0f, 100.0f) / 100.0f;
    cible.crush = borner (r.crush, 0.0f, 100.0f) / 100.0f;
    cible.eau = borner (r.eau, 0.0f, 100.0f) / 100.0f;
    cible.mix = borner (r.mix, 0.0f, 100.0f) / 100.0f;
    cible.gain = std::pow (10.0f, borner (r.sortie, -24.0f, 12.0f) / 20.0f);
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
    const auto noteRobot = (double) bornerOuRepli (reglages.noteRobot, 0.0f, 127.0f, 45.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto pas = sequenceur.pasA (i);
        lisse.approcher (cibles, a20);
        const auto gateRetarde = gate.traiter (pas, sequenceur.allume(), chemin.position());

        float entree[canauxMax], apresBande[canauxMax], sec[canauxMax], avantAnneau[canauxMax], voix[canauxMax];
        for (int c = 0; c < C; ++c)
            entree[c] = canaux[c][i];

        bande.traiter (pas, entree, apresBande, C);
        chemin.traiter ({ lisse, cibles, pas, sequenceur, noteRobot, i }, entree, apresBande, sec, avantAnneau, C);

        const auto facteurAnneau = anneau.facteur (reglages.freqRing, lisse.ring);
        for (int c = 0; c < C; ++c)
            voix[c] = lisse.ring > seuilEtage ? avantAnneau[c] * facteurAnneau : avantAnneau[c];

        texture.traiter (i, lisse, avantAnneau, voix, C);

        for (int c = 0; c < C; ++c)
            canaux[c][i] = ((1.0f - lisse.mix) * sec[c] + voix[c] * gateRetarde * lisse.mix) * lisse.gain;
    }

    pasPublie.exchange (sequenceur.pasEntendu (numSamples, chemin.latence()));
    sequenceur.finBloc (numSamples);
}
