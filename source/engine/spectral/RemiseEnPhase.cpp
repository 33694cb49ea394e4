#include "RemiseEnPhase.h"

#include "engine/maths/ExpLog.h"
#include "engine/maths/Trigo.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace
{
    // Les trames remises en phase, comptées depuis le passage de l'attaque au centre de la fenêtre.
    constexpr int premiereRemise = -3, derniereRemise = 3;
    constexpr double frequenceBasse = 150.0;   // Hz
    // La platitude (moyenne géométrique sur moyenne arithmétique des puissances) de la part
    // d'attaque de 150 Hz à 8 kHz : un clic au-dessus de 0,5, les consonnes de la parole de 0,15 à
    // 0,54 ; une voyelle harmonique qui part du silence, de 0,02 à 0,05.
    constexpr double frequencePlatitude = 8000.0;   // Hz
    constexpr float platitudeTonale = 0.1f;
}

void RemiseEnPhase::preparer (int n, double sampleRate)
{
    tailleTrame = n;
    saut = n / 8;
    caseBasse = (int) std::ceil (frequenceBasse * n / sampleRate);
    caseHautePlatitude = std::clamp ((int) std::floor (frequencePlatitude * n / sampleRate), caseBasse, n / 2);
    const auto cases = (std::size_t) n / 2 + 1;
    for (auto* tableau : { &avantReel[0], &avantImaginaire[0], &avantReel[1], &avantImaginaire[1] })
        tableau->assign (cases, 0.0f);
    // Par groupes de quatre cases.
    for (auto* tableau : { &avanceParTrame, &predictionCos, &predictionSin })
        tableau->assign (cases + 3, 0.0f);
    source.assign (cases, -1);
    for (auto* tableau : { &cosinusPose, &sinusPose, &gainPose })
        tableau->assign (cases, 0.0f);
    magnitudeAttaque.assign (cases, 0.0f);
    enveloppeAttaque.assign (cases, 0.0f);
    couleurAttaque.preparer (n);
    oublier();
}

void RemiseEnPhase::oublier() noexcept
{
    trameAttaque = -1;
    centreAttaque = 0;
}

bool RemiseEnPhase::decider (int place, const CanalSpectral* const canaux[], int nombre, const Regions& regions,
                             const Couleur& couleur, EstimateurEnveloppe& estimateur, float phi, float beta) noexcept
{
    laisseeAuxRegions = false;
    if (! suivre (place, canaux, nombre, regions))
        return false;
    mesurerAttaque (canaux, nombre);
    // Jugée à la première trame remise en phase qui suit la détection : dans celle de la détection,
    // la part d'attaque est nulle par construction (le spectre y est sa propre prédiction).
    if (trameAttaque - 1 == std::max (1, centreAttaque + premiereRemise) && tonale())
    {
        oublier();
        laisseeAuxRegions = true;
        return false;
    }
    colorerAttaque (estimateur, phi);
    placer (canaux, nombre, regions, couleur, beta);
    return true;
}

// Une attaque entrée dans le dernier saut passera au centre de la fenêtre quatre trames plus tard.
// À la détection, le spectre de chaque canal est gardé (l'attaque n'est encore qu'au bord de la
// fenêtre), et l'avance par trame de chaque case, celle du pic de sa région ; dans les trames
// remises en phase, ils prédisent ce qui tenait déjà.
bool RemiseEnPhase::suivre (int place, const CanalSpectral* const canaux[], int nombre, const Regions& regions) noexcept
{
    if (place >= 0 && trameAttaque < 0)
    {
        trameAttaque = 0;
        centreAttaque = (int) std::lround ((double) (place - tailleTrame / 2) / saut);
        for (int c = 0; c < nombre; ++c)
        {
            std::copy (canaux[c]->reel.begin(), canaux[c]->reel.end(), avantReel[(std::size_t) c].begin());
            std::copy (canaux[c]->imaginaire.begin(), canaux[c]->imaginaire.end(), avantImaginaire[(std::size_t) c].begin());
        }
        regions.avancesParCase (avanceParTrame.data());
        ++nombreAttaques;
    }
    if (trameAttaque < 0)
        return false;

    const auto m = trameAttaque - centreAttaque;
    const auto remise = m >= premiereRemise && m <= derniereRemise;
    if (remise)
    {
        const auto depuis = _mm_set1_ps ((float) trameAttaque);
        for (int k = 0; k <= tailleTrame / 2; k += 4)
        {
            __m128 sinus, cosinus;
            trigo::sinusCosinus (trigo::replier (_mm_mul_ps (_mm_loadu_ps (avanceParTrame.data() + k), depuis)), sinus, cosinus);
            _mm_storeu_ps (predictionCos.data() + k, cosinus);
            _mm_storeu_ps (predictionSin.data() + k, sinus);
        }
    }
    trameAttaque = m >= derniereRemise ? -1 : trameAttaque + 1;
    return remise;
}

// La part d'attaque de la case k du canal v : le spectre moins sa prédiction.
void RemiseEnPhase::attaque (const CanalSpectral& x, int v, int k, float& re, float& im) const noexcept
{
    const auto i = (std::size_t) k;
    const auto br = avantReel[(std::size_t) v][i], bi = avantImaginaire[(std::size_t) v][i];
    re = x.reel[i] - (br * predictionCos[i] - bi * predictionSin[i]);
    im = x.imaginaire[i] - (br * predictionSin[i] + bi * predictionCos[i]);
}

// La part d'attaque l'emporte sur la part prédite à la case k, tous canaux réunis.
bool RemiseEnPhase::domine (const CanalSpectral* const canaux[], int nombre, int k) const noexcept
{
    const auto i = (std::size_t) k;
    auto eAttaque = 0.0f, ePredite = 0.0f;
    for (int v = 0; v < nombre; ++v)
    {
        float ar, ai;
        attaque (*canaux[v], v, k, ar, ai);
        const auto br = canaux[v]->reel[i] - ar, bi = canaux[v]->imaginaire[i] - ai;
        eAttaque += ar * ar + ai * ai;
        ePredite += br * br + bi * bi;
    }
    return eAttaque > ePredite;
}

void RemiseEnPhase::mesurerAttaque (const CanalSpectral* const canaux[], int nombre) noexcept
{
    for (int k = 0; k <= tailleTrame / 2; ++k)
    {
        auto energie = 0.0f;
        for (int v = 0; v < nombre; ++v)
        {
            float ar, ai;
            attaque (*canaux[v], v, k, ar, ai);
            energie += ar * ar + ai * ai;
        }
        magnitudeAttaque[(std::size_t) k] = std::sqrt (energie);
    }
}

// Une voyelle qui part du silence est une attaque faite de partiels : remise en phase, chaque case
// y prenait la phase de l'entrée à sa place et non celle du partiel déplacé, et la première trame
// de la voix sortait moins périodique (creux de YIN de 0,08 à 0,44 au lieu de 0,02 à 0,07), lue
// parfois à l'octave du dessous ou ailleurs. Les régions la déplacent mieux.
bool RemiseEnPhase::tonale() const noexcept
{
    auto sommeLog = 0.0, somme = 0.0;
    for (int k = caseBasse; k <= caseHautePlatitude; ++k)
    {
        const auto m = magnitudeAttaque[(std::size_t) k];
        const auto puissance = m * m + 1e-30f;
        sommeLog += (double) explog::logarithme (puissance);
        somme += (double) puissance;
    }
    const auto n = (double) (caseHautePlatitude - caseBasse + 1);
    return (float) (sommeLog / n) < explog::logarithme (platitudeTonale * (float) (somme / n));
}

// Un clic a un spectre plat : lu sur l'enveloppe de la voyelle dessous, le rapport de couleur
// entre sa source et sa destination le filtrait, et l'étalait de part et d'autre de son instant.
void RemiseEnPhase::colorerAttaque (EstimateurEnveloppe& estimateur, float phi) noexcept
{
    estimateur.estimer (magnitudeAttaque.data(), enveloppeAttaque.data(), 0.0f);
    couleurAttaque.colorer (enveloppeAttaque.data(), phi);
}

// Là où la part d'attaque A de la source k l'emporte sur la part prédite, la case de destination e
// (au-dessus de la limite basse) prend la rotation qui mène l'attaque de k à e, lue sur la somme
// des produits A (e) · conj (A (k)) des canaux, une pour tous (l'écart entre canaux et l'image
// restent ceux de la source, comme ailleurs), et la couleur de l'attaque ; ce qui tenait garde la
// rotation et la couleur de sa région.
// Chaque région s'étire (β > 1) ou se resserre (β < 1) sur sa part de la destination, et les
// régions se suivent sans trou : entre des régions qui s'écartent, ou rétrécies, les trous du
// spectre de l'attaque en faisaient des échos, à ± N / (écart des régions) de son instant.
void RemiseEnPhase::placer (const CanalSpectral* const canaux[], int nombre, const Regions& regions,
                            const Couleur& couleur, float beta) noexcept
{
    const auto demi = tailleTrame / 2;
    std::fill (source.begin(), source.end(), -1);

    auto premiere = true;
    auto prochaine = 0;   // la première destination libre
    for (const auto& region : regions)
    {
        const auto q = region.pic, t = q + region.decalage;
        const auto eBas = premiere ? std::max (0, (int) std::ceil ((float) t - ((float) (q - region.bas) + 0.5f) * beta)) : prochaine;
        const auto eHaut = std::min (demi, (int) std::floor ((float) t + ((float) (region.haut - q) + 0.5f) * beta));
        premiere = false;
        prochaine = std::max (prochaine, eHaut + 1);

        for (int e = eBas; e <= eHaut; ++e)
        {
            const auto k = std::clamp (q + (int) std::lround ((float) (e - t) / beta), region.bas, region.haut);
            const auto d = (std::size_t) e;
            auto cr = region.cosinus, sr = region.sinus;
            auto gain = couleur.gainCase (region, k, e);
            if (e >= caseBasse && ! region.seul && domine (canaux, nombre, k))
            {
                auto ur = 0.0f, ui = 0.0f;
                for (int v = 0; v < nombre; ++v)
                {
                    float re, ie, rk, ik;
                    attaque (*canaux[v], v, e, re, ie);
                    attaque (*canaux[v], v, k, rk, ik);
                    ur += re * rk + ie * ik;
                    ui += ie * rk - re * ik;
                }
                const auto norme = std::sqrt (ur * ur + ui * ui);
                if (norme > 0.0f)
                {
                    cr = ur / norme;
                    sr = ui / norme;
                }
                gain = std::min (region.plafond (k), couleurAttaque.blanchiments()[k] * couleurAttaque.couleurs()[d]);
            }
            source[d] = k;
            cosinusPose[d] = cr;
            sinusPose[d] = sr;
            gainPose[d] = gain;
        }
    }
}
