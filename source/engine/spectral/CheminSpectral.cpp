#include "CheminSpectral.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // 2048 jusqu'à 51,2 kHz, puis le double à chaque doublement de la fréquence, si bien que la
    // trame dure de 40 à 80 ms à toute fréquence au-dessus de 25,6 kHz. Plus courte, une voix
    // d'homme n'y sépare plus ses harmoniques : à 192 kHz, 4096 points faisaient des cases de
    // 47 Hz ; à 64 kHz, 2048 points (32 ms) sortaient un « a » à 80 Hz muet ou à l'octave (il
    // tient jusqu'à 39 ms). 16384 suffit jusqu'à 409,6 kHz, au-delà de ce que le processeur accepte.
    int ordreTrame (double sampleRate) noexcept
    {
        auto ordre = 11;
        for (auto plafond = 51200.0; sampleRate > plafond && ordre < 14; plafond *= 2.0)
            ++ordre;
        return ordre;
    }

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

    trame.preparer (ordreTrame (sampleRate), sampleRate);
    const auto tailleTrame = trame.taille();
    saut = trame.saut();
    robot.preparer (tailleTrame, sampleRate);
    a30 = (float) (1.0 - std::exp (-1.0 / (0.030 * sampleRate)));

    canaux.assign (nb, CanalSpectral {});
    for (auto& canal : canaux)
        canal.preparer (tailleTrame);
    retardsSecs.assign (nb, std::vector<float> ((std::size_t) tailleTrame));
    reinitialiser();
}

void CheminSpectral::reinitialiser() noexcept
{
    for (auto& canal : canaux)
        canal.effacer();
    trame.oublierTrames();
    for (auto& retard : retardsSecs)
        std::fill (retard.begin(), retard.end(), 0.0f);
    robot.reinitialiser (toujoursCalculer);
    positionAnneaux = 0;
    engagement = 0.0f;
    tramesActives = toujoursCalculer;
    tramesDepuisReprise = 0;
    jumeaux = true;
    depart = true;
}

void CheminSpectral::traiter (const CommandeSpectrale& k, const float* entree, const float* apresBande,
                              float* sec, float* voix, int numChannels) noexcept
{
    const auto& lisse = k.lisse;
    const auto p = (std::size_t) positionAnneaux;

    const auto mouille = std::abs ((float) k.notePas + lisse.pitch) > seuilNote
                      || std::abs (lisse.formant) > seuilNote
                      || lisse.robot > seuilEtage
                      || k.motifAvecNotes
                      || std::abs (k.cibles.pitch) > seuilNote;
    if ((mouille || toujoursCalculer) && ! tramesActives)
        reprendreLesTrames();
    if (depart && mouille)
    {
        tramesDepuisReprise = tramesAmorce;
        engagement = 1.0f;
    }
    depart = false;

    const auto robotAudible = toujoursCalculer || (tramesActives && (k.cibles.robot > 0.0f || lisse.robot > seuilEtage));
    robot.echantillon (robotAudible, k.noteRobot + k.notePas, positionAnneaux);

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

    if (++positionAnneaux == trame.taille())
        positionAnneaux = 0;
}

void CheminSpectral::reprendreLesTrames() noexcept
{
    for (auto& canal : canaux)
        canal.oublierTrames();
    trame.oublierTrames();
    tramesActives = true;
    tramesDepuisReprise = 0;
    jumeaux = true;
}

// Même état, même anneau d'entrée au bit près (−0 n'est pas +0 pour une arc tangente) : même trame,
// calculée une fois, au bit près celle du moteur en mono. Dès qu'ils diffèrent, les deux canaux se
// décident ensemble jusqu'à la prochaine reprise.
Disposition CheminSpectral::disposition (int numChannels) noexcept
{
    if (numChannels < 2)
        return Disposition::mono;
    jumeaux = jumeaux && std::memcmp (canaux[1].anneauEntree.data(), canaux[0].anneauEntree.data(),
                                      sizeof (float) * canaux[0].anneauEntree.size()) == 0;
    return jumeaux ? Disposition::jumeaux : Disposition::lies;
}

void CheminSpectral::traiterTrame (float noteCentre, const ValeursLissees& lisse, double noteRobot, int numChannels) noexcept
{
    tramesDepuisReprise = std::min (tramesDepuisReprise + 1, tramesAmorce);
    ReglagesTrame reglages;
    reglages.beta = std::exp2 ((noteCentre + lisse.pitch) / 12.0f);
    reglages.phi = std::exp2 (lisse.formant / 12.0f);
    reglages.robot = lisse.robot;
    reglages.noteRobot = noteCentre + noteRobot;

    CanalSpectral* const lesCanaux[] = { &canaux[0], numChannels > 1 ? &canaux[1] : nullptr };
    trame.traiter (lesCanaux, disposition (numChannels), positionAnneaux, reglages, robot);
}
