#include "TrameSpectrale.h"

#include "engine/Lissage.h"
#include "engine/maths/Vecteurs.h"

#include <algorithm>
#include <limits>

void TrameSpectrale::preparer (int ordre, double sampleRate, Transformee::Fabrique fabrique)
{
    fft.preparer (ordre, fabrique);
    detecteur.preparer (taille(), sampleRate);
    estimateur.preparer (ordre, sampleRate, fabrique);
    commune.preparer (taille());
    decisions.preparer (taille(), sampleRate);
    remise.preparer (taille(), sampleRate);
    image.preparer (taille());
}

void TrameSpectrale::traiter (CanalSpectral* const canaux[], Disposition disposition, int p,
                              const ReglagesTrame& reglages, Robot& robot) noexcept
{
    const auto cases = taille() / 2 + 1;
    const auto lies = disposition == Disposition::lies;
    const auto nombre = lies ? 2 : 1;

    // Analyse : chaque canal, ce qu'ils ont en commun, une attaque entrée dans le dernier saut.
    for (int c = 0; c < nombre; ++c)
        canaux[c]->recevoir (fft.analyser (canaux[c]->anneauEntree, p));
    const auto* magnitude = lies ? commune.analyser (*canaux[0], *canaux[1]) : canaux[0]->magnitude.data();
    auto maximum = 0.0f;
    const auto energie = vecteurs::energie (magnitude, nullptr, cases, &maximum);
    const auto attaque = suivre ? detecteur.examiner (canaux, nombre, p) : -1;

    // Décisions, une fois pour tous les canaux ; autour d'une attaque, la remise en phase.
    decisions.regions.decider (magnitude, maximum, canaux, nombre, reglages.beta, attaque >= 0);
    estimateur.estimer (decisions.regions.sansPartielsSeuls (magnitude), decisions.enveloppe.data(), 0.0f);
    decisions.regions.appuyer (magnitude, decisions.enveloppe.data());
    decisions.couleur.colorer (decisions.enveloppe.data(), reglages.phi);
    const auto remettre = suivre && remise.suivre (attaque, canaux, nombre, decisions.regions);
    if (remettre)
        remise.colorerAttaque (estimateur, canaux, nombre, reglages.phi);

    // L'image de la paire, puis chaque canal à travers les décisions.
    if (lies)
        decisions.couleur.placerLectures (reglages.phi);
    if (remettre)
        remise.deplacer (canaux, nombre, decisions, lies ? &commune : nullptr, reglages.beta);
    else
    {
        if (lies)
            image.corriger (*canaux[0], *canaux[1], commune, decisions);
        for (int c = 0; c < nombre; ++c)
            deplacer (lies ? image.reel (c) : canaux[c]->reel.data(), lies ? image.imaginaire (c) : canaux[c]->imaginaire.data(), *canaux[c]);
    }
    auto energieDeplacee = 0.0;
    for (int c = 0; c < nombre; ++c)
        energieDeplacee += vecteurs::energie (canaux[c]->sortieReelle.data(), canaux[c]->sortieImaginaire.data(), cases);
    // Un seul gain pour tous les canaux : l'équilibre entre eux reste celui de l'entrée.
    decisions.egaliser (energie, energieDeplacee);

    // Le robot, puis la synthèse de chaque canal.
    if (reglages.robot > seuilEtage)
        robot.analyser (fft, estimateur, p, reglages.noteRobot);
    for (int c = 0; c < nombre; ++c)
    {
        // Le robot de chaque canal prend l'énergie du canal : un canal muet le reste.
        const auto energieCanal = ! lies || reglages.robot <= seuilEtage
                                    ? energie : vecteurs::energie (canaux[c]->magnitude.data(), nullptr, cases);
        synthetiser (*canaux[c], p, energieCanal, reglages, robot);
    }

    if (disposition == Disposition::jumeaux)
        canaux[1]->copierTrames (*canaux[0]);
}

// Magnitude blanchie puis recolorée, phase d'analyse tournée de θ : le produit complexe du spectre
// d'analyse par exp (iθ), mis à l'échelle de l'enveloppe lue à la destination, au plus au plafond
// de la région.
void TrameSpectrale::deplacer (const float* reel, const float* imaginaire, CanalSpectral& canal) noexcept
{
    const auto* blanchiment = decisions.couleur.blanchiments();
    const auto* couleur = decisions.couleur.couleurs();
    auto* sortieReelle = canal.sortieReelle.data();
    auto* sortieImaginaire = canal.sortieImaginaire.data();
    std::fill (canal.sortieReelle.begin(), canal.sortieReelle.end(), 0.0f);
    std::fill (canal.sortieImaginaire.begin(), canal.sortieImaginaire.end(), 0.0f);

    for (const auto& region : decisions.regions)
    {
        const auto s = region.sinus, c = region.cosinus;
        const auto l = region.decalage;
        // Les mêmes gains que DecisionsSpectrales::gainCase, par tranches de plafond constant :
        // la boucle se vectorise.
        const auto deplacerCases = [&] (int debut, int fin, float plafond, float fixe)
        {
            for (int k = debut; k <= fin; ++k)
            {
                const auto e = k + l;
                const auto gain = fixe > 0.0f ? fixe : std::min (plafond, blanchiment[k] * couleur[e]);
                const auto re = reel[k], im = imaginaire[k];
                sortieReelle[e] += gain * (re * c - im * s);
                sortieImaginaire[e] += gain * (re * s + im * c);
            }
        };
        if (region.seul)
            deplacerCases (region.debut, region.fin, 1.0f, 1.0f);
        else
        {
            deplacerCases (region.debut, region.debutRelevable - 1, 1.0f, 0.0f);
            deplacerCases (region.debutRelevable, region.fin, DecisionsSpectrales::releveMax, 0.0f);
        }
    }
}

void TrameSpectrale::synthetiser (CanalSpectral& canal, int p, double energie, const ReglagesTrame& reglages,
                                  const Robot& robot) noexcept
{
    auto* x = fft.spectre();
    const auto g = decisions.gain;
    // L'inverse ne lit que les cases 0..N/2, toutes écrites ici.
    for (std::size_t k = 0; k < canal.sortieReelle.size(); ++k)
    {
        x[2 * k] = g * canal.sortieReelle[k];
        x[2 * k + 1] = g * canal.sortieImaginaire[k];
    }
    if (reglages.robot > seuilEtage)
        robot.melanger (x, decisions.couleur.couleurs(), energie, reglages.robot);
    fft.synthetiser (canal.anneauSortie, p);
}
