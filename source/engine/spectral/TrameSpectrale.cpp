#include "TrameSpectrale.h"

#include "engine/Lissage.h"
#include "engine/maths/Vecteurs.h"

#include <algorithm>

void TrameSpectrale::preparer (int ordre, double sampleRate, Transformee::Fabrique fabrique)
{
    fft.preparer (ordre, fabrique);
    estimateur.preparer (ordre, sampleRate, fabrique);
    commune.preparer (taille());
    decisions.preparer (taille());
    image.preparer (taille());
}

void TrameSpectrale::traiter (CanalSpectral* const canaux[], Disposition disposition, int p,
                              const ReglagesTrame& reglages, Robot& robot) noexcept
{
    const auto cases = taille() / 2 + 1;
    const auto lies = disposition == Disposition::lies;
    const auto nombre = lies ? 2 : 1;

    // Analyse : chaque canal, puis ce qu'ils ont en commun.
    for (int c = 0; c < nombre; ++c)
        canaux[c]->recevoir (fft.analyser (canaux[c]->anneauEntree, p));
    const auto* magnitude = lies ? commune.analyser (*canaux[0], *canaux[1]) : canaux[0]->magnitude.data();
    auto maximum = 0.0f;
    const auto energie = vecteurs::energie (magnitude, nullptr, cases, &maximum);

    // Décisions, une fois pour tous les canaux.
    estimateur.estimer (magnitude, decisions.enveloppe.data(), 0.0f);
    decisions.couleur.colorer (decisions.enveloppe.data(), reglages.phi);
    decisions.regions.decider (magnitude, maximum, canaux, nombre, reglages.beta);

    // L'image de la paire, puis chaque canal à travers les décisions.
    if (lies)
    {
        decisions.couleur.placerLectures (reglages.phi);
        image.corriger (*canaux[0], *canaux[1], commune, decisions);
    }
    auto energieDeplacee = 0.0;
    for (int c = 0; c < nombre; ++c)
    {
        auto& canal = *canaux[c];
        deplacer (lies ? image.reel (c) : canal.reel.data(), lies ? image.imaginaire (c) : canal.imaginaire.data(), canal);
        energieDeplacee += vecteurs::energie (canal.sortieReelle.data(), canal.sortieImaginaire.data(), cases);
    }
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
// d'analyse par exp (iθ), mis à l'échelle de l'enveloppe lue à la destination.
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
        for (int k = region.debut; k <= region.fin; ++k)
        {
            const auto e = k + region.decalage;
            const auto gain = blanchiment[k] * couleur[e];
            const auto re = reel[k], im = imaginaire[k];
            sortieReelle[e] += gain * (re * c - im * s);
            sortieImaginaire[e] += gain * (re * s + im * c);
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
