#include "CheminSpectral.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr double frequenceGrandeTrame = 70000.0;
    constexpr float seuilNote = 0.001f;

    // Sous ce fondu (−120 dB), le chemin spectral n'est plus entendu : il se met au repos.
    constexpr float seuilRepos = 1e-6f;

    // Trames calculées après une reprise avant d'ouvrir le fondu : la première, sans spectre
    // précédent, a des fréquences vraies fausses ; les huit suivantes remplissent
    // l'addition-recouvrement.
    constexpr int tramesAmorce = 9;
}

void CheminSpectral::preparer (double sr, int numChannels)
{
    sampleRate = sr;
    const auto nb = (std::size_t) std::clamp (numChannels, 1, canauxMax);

    decaleur.preparer (sampleRate > frequenceGrandeTrame ? 12 : 11, sampleRate);
    tailleTrame = decaleur.taille();
    saut = decaleur.saut();
    a30 = (float) (1.0 - std::exp (-1.0 / (0.030 * sampleRate)));

    canaux.assign (nb, CanalSpectral {});
    for (auto& canal : canaux)
        canal.preparer (tailleTrame);
    retardsSecs.assign (nb, std::vector<float> ((std::size_t) tailleTrame));
    porteuse.preparer (tailleTrame, sampleRate);
    reinitialiser();
}

void CheminSpectral::reinitialiser() noexcept
{
    for (auto& canal : canaux)
        canal.effacer();
    decaleur.oublierTrames();
    for (auto& retard : retardsSecs)
        std::fill (retard.begin(), retard.end(), 0.0f);
    porteuse.reinitialiser();
    positionAnneaux = 0;
    engagement = 0.0f;
    tramesActives = toujoursCalculer;
    porteuseActive = toujoursCalculer;
    tramesDepuisReprise = 0;
    jumeaux = true;
}

void CheminSpectral::traiter (const CommandeSpectrale& k, const float* entree, const float* apresBande,
                              float* sec, float* voix, int numChannels) noexcept
{
    const auto& lisse = k.lisse;
    const auto p = (std::size_t) positionAnneaux;

    const auto mouille = std::abs ((float) k.pas.note + lisse.pitch) > seuilNote
                      || std::abs (lisse.formant) > seuilNote
                      || lisse.robot > seuilEtage
                      || k.sequenceur.motifAvecNotes()
                      || std::abs (k.cibles.pitch) > seuilNote;
    if ((mouille || toujoursCalculer) && ! tramesActives)
        reprendreLesTrames();

    const auto robotAudible = toujoursCalculer || (tramesActives && (k.cibles.robot > 0.0f || lisse.robot > seuilEtage));
    if (robotAudible && ! porteuseActive)
        porteuse.relancer (k.noteRobot + k.pas.note, positionAnneaux);
    porteuseActive = robotAudible;
    if (porteuseActive)
        porteuse.echantillon (k.noteRobot + k.pas.note, positionAnneaux);

    const auto pret = toujoursCalculer || tramesDepuisReprise >= tramesAmorce;
    engagement += ((mouille && pret ? 1.0f : 0.0f) - engagement) * a30;
    if (! mouille && ! toujoursCalculer && engagement < seuilRepos)
    {
        engagement = 0.0f;
        tramesActives = false;
    }

    // Le fondu se fait ici, avant la trame : elle n'écrit l'anneau de sortie qu'après cette case.
    // (Deux tableaux relus après coup se lisaient en un chargement de 8 octets que le processeur
    // ne sait pas tirer de deux écritures de 4 : une attente à chaque échantillon.)
    for (int c = 0; c < numChannels; ++c)
    {
        auto& retardSec = retardsSecs[(std::size_t) c][p];
        sec[c] = retardSec;
        retardSec = entree[c];

        auto& canal = canaux[(std::size_t) c];
        const auto spectral = canal.anneauSortie[p];
        canal.anneauSortie[p] = 0.0f;
        const auto contourne = canal.anneauEntree[p];
        canal.anneauEntree[p] = apresBande[c];
        voix[c] = (1.0f - engagement) * contourne + engagement * spectral;
    }

    if (++positionAnneaux == tailleTrame)
        positionAnneaux = 0;
    // Le saut est une puissance de deux : un masque, pas une division à chaque échantillon.
    if (tramesActives && (positionAnneaux & (saut - 1)) == 0)
        traiterTrame (k, numChannels);
}

void CheminSpectral::reprendreLesTrames() noexcept
{
    for (auto& canal : canaux)
        canal.oublierTrames();
    decaleur.oublierTrames();
    tramesActives = true;
    tramesDepuisReprise = 0;
    jumeaux = true;
}

void CheminSpectral::traiterTrame (const CommandeSpectrale& k, int numChannels) noexcept
{
    tramesDepuisReprise = std::min (tramesDepuisReprise + 1, tramesAmorce);
    const auto h = (float) k.sequenceur.noteAuCentreTrame (k.i, tailleTrame);
    const auto beta = std::exp2 ((h + k.lisse.pitch) / 12.0f);
    const auto phi = std::exp2 (k.lisse.formant / 12.0f);

    if (k.lisse.robot > seuilEtage)
        decaleur.analyserPorteuse (porteuse.anneau(), positionAnneaux, (float) Porteuse::frequence (h + k.noteRobot));

    if (numChannels < 2)
    {
        decaleur.traiterCanal (canaux[0], positionAnneaux, beta, phi, k.lisse.robot);
        return;
    }

    // Même état, même anneau d'entrée au bit près (−0 n'est pas +0 pour une arc tangente) : même
    // trame, calculée une fois. Dès qu'ils diffèrent, les deux canaux se décident ensemble
    // jusqu'à la prochaine reprise.
    jumeaux = jumeaux && std::memcmp (canaux[1].anneauEntree.data(), canaux[0].anneauEntree.data(),
                                      sizeof (float) * (std::size_t) tailleTrame) == 0;
    if (jumeaux)
    {
        decaleur.traiterCanal (canaux[0], positionAnneaux, beta, phi, k.lisse.robot);
        canaux[1].copierTrames (canaux[0]);
        return;
    }
    CanalSpectral* const lies[] = { &canaux[0], &canaux[1] };
    decaleur.traiter (lies, 2, positionAnneaux, beta, phi, k.lisse.robot);
}
