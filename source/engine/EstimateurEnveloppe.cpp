#include "EstimateurEnveloppe.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float plancherMagnitude = 1e-9f;
    constexpr float ecartAdmis = 0.23f;          // népers, environ 2 dB
    constexpr float seuilPic = 0.06f;            // pic cepstral minimal d'une voix
    constexpr double frequenceHaute = 700.0;     // bornes de la recherche de la période
    constexpr double frequenceBasse = 70.0;
    constexpr double coupureParDefaut = 0.0015;  // secondes
    constexpr int coupureMin = 24;
    constexpr int longueurTransition = 8;        // échantillons du raccord en cosinus surélevé

    int arrondi (double x) noexcept
    {
        return (int) std::lround (x);
    }
}

void EstimateurEnveloppe::preparer (const Transformee& transformee, double sr)
{
    fft = &transformee;
    tailleTrame = transformee.taille();
    sampleRate = sr;

    const auto n = (std::size_t) tailleTrame;
    logSpectre.assign (n / 2 + 1, 0.0f);
    releve.assign (n / 2 + 1, 0.0f);
    tamponCepstre.assign (2 * n, 0.0f);
    tamponLisse.assign (2 * n, 0.0f);

    nBas = (int) (sampleRate / frequenceHaute);
    nHaut = std::min (tailleTrame / 2 - 2, (int) (sampleRate / frequenceBasse));

    // L'aller-retour d'un spectre plat par l'inverse puis l'avant donne l'échelle à défaire.
    std::fill (tamponCepstre.begin(), tamponCepstre.end(), 0.0f);
    for (int k = 0; k <= tailleTrame / 2; ++k)
        tamponCepstre[(std::size_t) (2 * k)] = 1.0f;
    fft->inverse (tamponCepstre.data());
    std::fill (tamponCepstre.begin() + tailleTrame, tamponCepstre.end(), 0.0f);
    fft->avant (tamponCepstre.data());
    const auto b = (double) tamponCepstre[0];
    echelleCepstre = std::abs (b) > 1e-12 ? (float) (1.0 / b) : 1.0f;
    std::fill (tamponCepstre.begin(), tamponCepstre.end(), 0.0f);
}

void EstimateurEnveloppe::cepstre (const float* spectreLog) noexcept
{
    auto* c = tamponCepstre.data();
    for (int k = 0; k <= tailleTrame / 2; ++k)
    {
        c[2 * k] = spectreLog[k];
        c[2 * k + 1] = 0.0f;
    }
    fft->inverse (c);
    for (int i = 0; i < tailleTrame; ++i)
        c[i] *= echelleCepstre;
}

int EstimateurEnveloppe::choisirCoupure (float f0) const noexcept
{
    auto coupureCepstre = arrondi (coupureParDefaut * sampleRate);

    if (f0 > 0.0f)
    {
        coupureCepstre = arrondi (0.5 * sampleRate / (double) f0);
    }
    else
    {
        // La période du fondamental : le plus grand pic du cepstre entre 700 et 70 Hz.
        auto maximum = seuilPic;
        auto index = -1;
        for (int i = nBas; i <= nHaut; ++i)
            if (tamponCepstre[(std::size_t) i] > maximum)
            {
                maximum = tamponCepstre[(std::size_t) i];
                index = i;
            }
        if (index > 0)
            coupureCepstre = index / 2;
    }

    if (coupureCepstre > tailleTrame / 4)
        return tailleTrame / 4;
    return std::max (coupureCepstre, coupureMin);
}

// Filtre le cepstre (passe-bas en quéfrence) et revient au spectre logarithmique lissé.
void EstimateurEnveloppe::lisser (int coupureCepstre, float* sortie) noexcept
{
    const auto n = tailleTrame;
    const auto* c = tamponCepstre.data();
    auto* l = tamponLisse.data();

    // Les deux moitiés symétriques du cepstre, nulles au-delà du raccord ; la transformée avant
    // ne lit que les N premiers échantillons.
    const auto fin = std::min (coupureCepstre + longueurTransition, n / 2 + 1);
    std::fill (l + fin, l + n - fin + 1, 0.0f);
    for (int q = 0; q < fin; ++q)
    {
        const auto poids = q <= coupureCepstre
                             ? 1.0f
                             : 0.5f + 0.5f * std::cos ((float) (q - coupureCepstre) * juce::MathConstants<float>::pi
                                                       / (float) longueurTransition);
        l[q] = poids * c[q];
        if (q > 0 && q < n - q)
            l[n - q] = poids * c[n - q];
    }

    fft->avant (l);
    for (int k = 0; k <= n / 2; ++k)
        sortie[k] = l[2 * k];
}

void EstimateurEnveloppe::estimer (const float* magnitudes, float* enveloppe, float f0) noexcept
{
    const auto cases = tailleTrame / 2 + 1;
    auto* L = logSpectre.data();
    for (int k = 0; k < cases; ++k)
        L[k] = std::log (std::max (plancherMagnitude, magnitudes[k]));

    cepstre (L);
    derniereCoupure = choisirCoupure (f0);
    lisser (derniereCoupure, enveloppe);

    // En opérations vectorielles : ces deux passes reviennent à chaque raffinement.
    using Vecteur = juce::FloatVectorOperations;
    auto* R = releve.data();
    derniersRaffinements = 0;
    while (derniersRaffinements < raffinementsMax)
    {
        Vecteur::subtract (R, L, enveloppe, cases);
        const auto ecart = std::max (0.0f, Vecteur::findMaximum (R, cases));
        if (ecart < ecartAdmis)
            return;

        Vecteur::max (R, L, enveloppe, cases);

        cepstre (R);
        lisser (derniereCoupure, enveloppe);
        ++derniersRaffinements;
    }
}
