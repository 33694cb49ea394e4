#include "TrameSpectrale.h"

#include "engine/Lissage.h"
#include "engine/maths/Vecteurs.h"

#include <algorithm>

void TrameSpectrale::preparer (int ordre, double sampleRate, Transformee::Fabrique fabrique)
{
    fft.preparer (ordre, fabrique);
    detecteur.preparer (taille(), sampleRate);
    estimateur.preparer (ordre, sampleRate, fabrique);
    commune.preparer (taille());
    decisions.preparer (taille(), sampleRate);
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

    // Décisions, une fois pour tous les canaux, puis chaque canal à travers elles.
    decisions.regions.decider (magnitude, maximum, canaux, nombre, reglages.beta, attaque >= 0);
    estimateur.estimer (decisions.regions.sansPartielsSeuls (magnitude), decisions.enveloppe.data(), 0.0f);
    decisions.regions.appuyer (estimateur.logarithmes(), decisions.enveloppe.data());
    decisions.regions.limiterEntreHarmoniques (estimateur.periode());
    decisions.couleur.colorer (decisions.enveloppe.data(), reglages.phi);
    if (lies)
        decisions.couleur.placerLectures (reglages.phi);
    decisions.remiseEnPhase = suivre && decisions.remise.decider (attaque, canaux, nombre, decisions.regions, decisions.couleur,
                                                                  estimateur, reglages.phi, reglages.beta);
    if (decisions.remise.laissee())
        decisions.regions.relacher();
    if (lies)
        deplacer<2> (canaux);
    else
        deplacer<1> (canaux);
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

// Le déplacement, le même pour une trame ordinaire et pour une trame remise en phase : la case
// source k part en e, son spectre d'analyse multiplié par exp (iθ) et mis à l'échelle du gain,
// les canaux d'une paire liée ensemble, leur image gardée (ImageStereo). Les régions d'une trame
// ordinaire déplacent leurs cases d'un même décalage et d'une même rotation ; une trame remise en
// phase donne à chaque destination sa source, sa rotation et son gain.
template <int nombre>
void TrameSpectrale::deplacer (CanalSpectral* const canaux[]) noexcept
{
    constexpr auto n = (std::size_t) nombre;
    const float* reel[n];
    const float* imaginaire[n];
    float* sortieReelle[n];
    float* sortieImaginaire[n];
    for (std::size_t v = 0; v < n; ++v)
    {
        auto& canal = *canaux[v];
        std::fill (canal.sortieReelle.begin(), canal.sortieReelle.end(), 0.0f);
        std::fill (canal.sortieImaginaire.begin(), canal.sortieImaginaire.end(), 0.0f);
        reel[v] = canal.reel.data();
        imaginaire[v] = canal.imaginaire.data();
        sortieReelle[v] = canal.sortieReelle.data();
        sortieImaginaire[v] = canal.sortieImaginaire.data();
    }
    const auto& couleur = decisions.couleur;
    const auto poser = [&] (int k, int e, float c, float s, float gain)
    {
        float re[n], im[n];
        for (std::size_t v = 0; v < n; ++v)
        {
            re[v] = reel[v][k];
            im[v] = imaginaire[v][k];
        }
        if constexpr (nombre == 2)
            ImageStereo::corrigerCase (*canaux[0], *canaux[1], commune, couleur, (std::size_t) k, (std::size_t) e, gain,
                                       re[0], im[0], re[1], im[1]);
        for (std::size_t v = 0; v < n; ++v)
        {
            sortieReelle[v][e] += gain * (re[v] * c - im[v] * s);
            sortieImaginaire[v][e] += gain * (re[v] * s + im[v] * c);
        }
    };

    if (decisions.remiseEnPhase)
    {
        const auto* source = decisions.remise.sources();
        const auto* cosinus = decisions.remise.cosinus();
        const auto* sinus = decisions.remise.sinus();
        const auto* gains = decisions.remise.gains();
        for (int e = 0; e <= taille() / 2; ++e)
            if (source[e] >= 0)
                poser (source[e], e, cosinus[e], sinus[e], gains[e]);
        return;
    }
    for (const auto& laRegion : decisions.regions)
    {
        // Une copie : les écritures de la sortie (des flottants) ne peuvent pas la toucher, la
        // boucle se vectorise.
        const auto region = laRegion;
        for (int k = region.debut; k <= region.fin; ++k)
            poser (k, k + region.decalage, region.cosinus, region.sinus, couleur.gainCase (region, k, k + region.decalage));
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
    x[0] += canal.partDuContinu (0);
    x[2] += canal.partDuContinu (1);
    fft.synthetiser (canal.anneauSortie, p);
}
