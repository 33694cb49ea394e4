#include "MoteurVoix.h"

#include "Bornes.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double frequenceGrandeTrame = 70000.0;
    constexpr float seuilNote = 0.001f;

    // Sous ce fondu (−120 dB), le chemin spectral n'est plus entendu : le moteur se met au repos.
    constexpr float seuilRepos = 1e-6f;

    // Trames calculées après une reprise avant d'ouvrir le fondu : la première, sans spectre
    // précédent, a des fréquences vraies fausses ; les huit suivantes remplissent
    // l'addition-recouvrement.
    constexpr int tramesAmorce = 9;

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

    const auto ordre = sampleRate > frequenceGrandeTrame ? 12 : 11;
    decaleur.preparer (ordre, sampleRate);
    tailleTrame = decaleur.taille();
    saut = decaleur.saut();

    canauxSpectraux.assign ((std::size_t) nbCanaux, Canal {});
    for (auto& canal : canauxSpectraux)
        canal.preparer (tailleTrame);

    porteuse.preparer (tailleTrame, sampleRate);
    position = 0;
    sequenceur.preparer (sampleRate);
    bande.preparer (sampleRate, nbCanaux);
    gate.preparer (tailleTrame);
    retardsSecs.assign ((std::size_t) nbCanaux, std::vector<float> ((std::size_t) tailleTrame, 0.0f));
    anneau.preparer (sampleRate);
    texture.preparer (sampleRate, nbCanaux);

    lisse = {};
    engagement = 0.0f;
    tramesActives = toujoursCalculer;
    porteuseActive = toujoursCalculer;
    tramesDepuisReprise = 0;
    prepare = true;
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

    sequenceur.debutBloc (reglages, transport);
    tempoPublie.exchange (sequenceur.tempo());

    const auto a20 = coefficientUnPole (0.020, sampleRate);
    const auto a30 = coefficientUnPole (0.030, sampleRate);
    gate.debutBloc (reglages, sampleRate);
    const auto cibles = ciblesDuBloc (reglages);
    const auto motifAvecNotes = sequenceur.motifAvecNotes (motif);
    const auto noteRobot = (double) bornerOuRepli (reglages.noteRobot, 0.0f, 127.0f, 45.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto pas = sequenceur.pasA (i, motif);
        lisse.approcher (cibles, a20);
        bande.mettreAJour (pas);
        const auto gateRetarde = gate.traiter (pas, sequenceur.allume(), position);

        const auto mouille = std::abs ((float) pas.note + lisse.pitch) > seuilNote
                          || std::abs (lisse.formant) > seuilNote
                          || lisse.robot > seuilEtage
                          || motifAvecNotes
                          || std::abs (cibles.pitch) > seuilNote;
        if ((mouille || toujoursCalculer) && ! tramesActives)
            reprendreLesTrames();

        const auto robotAudible = toujoursCalculer || (tramesActives && (cibles.robot > 0.0f || lisse.robot > seuilEtage));
        if (robotAudible && ! porteuseActive)
            porteuse.relancer (noteRobot + pas.note, position);
        porteuseActive = robotAudible;
        if (porteuseActive)
            porteuse.echantillon (noteRobot + pas.note, position);

        const auto pret = toujoursCalculer || tramesDepuisReprise >= tramesAmorce;
        engagement += ((mouille && pret ? 1.0f : 0.0f) - engagement) * a30;
        if (! mouille && ! toujoursCalculer && engagement < seuilRepos)
        {
            engagement = 0.0f;
            tramesActives = false;
        }

        float sec[canauxMax], contourne[canauxMax], spectral[canauxMax];
        for (int c = 0; c < C; ++c)
        {
            const auto x = canaux[c][i];

            auto& retardSec = retardsSecs[(std::size_t) c][(std::size_t) position];
            sec[c] = retardSec;
            retardSec = x;

            const auto y = bande.lire (c, x);

            auto& canal = canauxSpectraux[(std::size_t) c];
            auto& sortie = canal.anneauSortie[(std::size_t) position];
            spectral[c] = sortie;
            sortie = 0.0f;
            auto& entree = canal.anneauEntree[(std::size_t) position];
            contourne[c] = entree;
            entree = y;
        }

        bande.avancer();
        if (++position == tailleTrame)
            position = 0;

        if (tramesActives && position % saut == 0)
            traiterTrame (i, C, noteRobot);

        const auto facteurAnneau = anneau.facteur (reglages.freqRing, lisse.ring);
        texture.debutEchantillon (i, lisse);

        for (int c = 0; c < C; ++c)
        {
            const auto avantAnneau = (1.0f - engagement) * contourne[c] + engagement * spectral[c];
            auto voix = avantAnneau;
            if (lisse.ring > seuilEtage)
                voix *= facteurAnneau;
            voix = texture.traiter (c, avantAnneau, voix);

            canaux[c][i] = ((1.0f - lisse.mix) * sec[c] + voix * gateRetarde * lisse.mix) * lisse.gain;
        }

        texture.finEchantillon();
    }

    pasPublie.exchange (sequenceur.pasEntendu (numSamples, tailleTrame));
    sequenceur.finBloc (numSamples);
}

void MoteurVoix::reprendreLesTrames() noexcept
{
    for (auto& canal : canauxSpectraux)
        canal.oublierTrames();
    tramesActives = true;
    tramesDepuisReprise = 0;
}

void MoteurVoix::traiterTrame (int i, int C, double noteRobot) noexcept
{
    tramesDepuisReprise = std::min (tramesDepuisReprise + 1, tramesAmorce);
    const auto h = (float) sequenceur.noteAuCentreTrame (i, tailleTrame, motif);
    const auto beta = std::exp2 ((h + lisse.pitch) / 12.0f);
    const auto phi = std::exp2 (lisse.formant / 12.0f);

    if (lisse.robot > seuilEtage)
        decaleur.analyserPorteuse (porteuse.anneau(), position, (float) Porteuse::frequence (h + noteRobot));

    for (int c = 0; c < C; ++c)
        decaleur.traiterCanal (canauxSpectraux[(std::size_t) c], position, beta, phi, lisse.robot);
}
