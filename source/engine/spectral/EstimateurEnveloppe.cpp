#include "EstimateurEnveloppe.h"

#include "engine/maths/ExpLog.h"
#include "engine/maths/Pi.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace
{
    constexpr float plancherMagnitude = 1e-9f;
    constexpr float ecartAdmis = 0.23f;          // népers, environ 2 dB
    constexpr float seuilPic = 0.06f;            // pic cepstral minimal d'une voix
    constexpr double frequenceHaute = 700.0;     // bornes de la recherche de la période
    constexpr double frequenceBasse = 70.0;
    constexpr double coupureParDefaut = 0.0015;  // secondes
    constexpr int coupureMin = 24;
    constexpr float fractionSousLaPeriode = 0.7f;   // de la fréquence d'une période plus courte
    constexpr float ecartSousLaPeriode = 3.45f;     // népers, 30 dB

    int arrondi (double x) noexcept
    {
        return (int) std::lround (x);
    }
}

void EstimateurEnveloppe::preparer (int ordre, double sr, Transformee::Fabrique fabrique)
{
    demiTransformee.preparer (ordre - 1, fabrique);
    tailleTrame = 1 << ordre;
    sampleRate = sr;

    const auto n = (std::size_t) tailleTrame;
    const auto cases = n / 2 + 1;
    logSpectre.assign (cases, 0.0f);
    tamponCepstre.assign (cases, 0.0f);
    tamponLisse.assign (cases, 0.0f);
    demiSignal.allouer (n / 2);
    demiSpectre.allouer (n / 2 + 2);

    const auto m = tailleTrame / 2;
    cosinusTable.assign ((std::size_t) m / 2, 0.0f);
    sinusTable.assign ((std::size_t) m / 2, 0.0f);
    for (int j = 1; j < m / 2; ++j)
    {
        cosinusTable[(std::size_t) j] = (float) std::cos (constantes::pi * j / m);
        sinusTable[(std::size_t) j] = (float) std::sin (constantes::pi * j / m);
    }

    for (int i = 0; i < longueurTransition; ++i)
        raccord[(std::size_t) i] = 0.5f + 0.5f * std::cos ((float) i * (float) constantes::pi / (float) longueurTransition);

    nBas = (int) (sampleRate / frequenceHaute);
    nHaut = std::min (tailleTrame / 2 - 2, (int) (sampleRate / frequenceBasse));

    // L'aller-retour d'un spectre plat donne l'échelle à défaire (1/N pour une paire non normalisée).
    std::fill (tamponCepstre.begin(), tamponCepstre.end(), 1.0f);
    const auto toutes = (int) cases;
    cosinus (tamponCepstre.data(), tamponCepstre.data(), 1.0f, toutes, toutes);
    cosinus (tamponCepstre.data(), tamponCepstre.data(), 1.0f, toutes, toutes);
    const auto b = (double) tamponCepstre[0];
    echelleCepstre = std::abs (b) > 1e-12 ? (float) (1.0 / b) : 1.0f;
    std::fill (tamponCepstre.begin(), tamponCepstre.end(), 0.0f);
}

// Transformée de Fourier de la suite paire x0, x1 … xM … x1 (M = N/2), non normalisée, fois
// facteur : X_k = x0 + (−1)^k xM + 2 Σ x_j cos (π j k / M), pour k = 0..M. Repliement de la suite
// sur une transformée réelle de M points (cosinus discret de type I). x et X peuvent se confondre.
// x_j est nul pour j >= nonNuls, et seuls X_0 … X_(utiles − 1) servent : les termes nuls et les
// sorties inutiles ne sont pas calculés, le reste l'est exactement comme pour la suite entière
// (mêmes sommes partielles, dans le même ordre), au bit près.
void EstimateurEnveloppe::cosinus (const float* x, float* X, float facteur, int nonNuls, int utiles) noexcept
{
    deplier (replier (x, nonNuls), X, facteur, utiles);
}

// Le repliement de x sur u, et la somme qui donne X_1 (les rangs impairs en découlent).
double EstimateurEnveloppe::replier (const float* x, int nonNuls) noexcept
{
    const auto m = tailleTrame / 2;
    auto* u = demiSignal.data();

    // Au-delà de nonNuls (s'il ne dépasse pas M/2), x_j et x_(M − j) sont nuls tous deux : le
    // repliement y donnerait +0, écrit d'un coup.
    const auto finSomme = nonNuls <= m / 2 ? nonNuls : m / 2;
    u[0] = 0.5f * (x[0] + x[m]);
    u[m / 2] = x[m / 2];
    int j = 1;
    for (; j < finSomme; ++j)
    {
        const auto somme = 0.5f * (x[j] + x[m - j]);
        const auto difference = x[j] - x[m - j];
        u[j] = somme - sinusTable[(std::size_t) j] * difference;
        u[m - j] = somme + sinusTable[(std::size_t) j] * difference;
    }
    if (j < m / 2)
    {
        std::fill (u + j, u + m / 2, 0.0f);
        std::fill (u + m / 2 + 1, u + m - j + 1, 0.0f);
    }

    // Quatre sommes partielles indépendantes, s0 s1 et s2 s3 par paires de doubles en SSE2 : le
    // terme j va dans la somme (j − 1) mod 4, chaque produit est arrondi en flottant, comme en
    // scalaire ; les termes nuls sont laissés.
    const auto* cosinusJ = cosinusTable.data();
    auto s01 = _mm_set_pd (0.0, 0.5 * ((double) x[0] - (double) x[m]));
    auto s23 = _mm_setzero_pd();
    j = 1;
    for (; j + 3 < m / 2 && j < finSomme; j += 4)
    {
        const auto haut = _mm_loadu_ps (x + m - j - 3);
        const auto miroir = _mm_shuffle_ps (haut, haut, _MM_SHUFFLE (0, 1, 2, 3));
        const auto p = _mm_mul_ps (_mm_loadu_ps (cosinusJ + j), _mm_sub_ps (_mm_loadu_ps (x + j), miroir));
        s01 = _mm_add_pd (s01, _mm_cvtps_pd (p));
        s23 = _mm_add_pd (s23, _mm_cvtps_pd (_mm_movehl_ps (p, p)));
    }
    auto s0 = _mm_cvtsd_f64 (s01);
    const auto s1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (s01, s01));
    const auto s2 = _mm_cvtsd_f64 (s23);
    const auto s3 = _mm_cvtsd_f64 (_mm_unpackhi_pd (s23, s23));
    for (; j < finSomme; ++j)
        s0 += (double) (cosinusJ[j] * (x[j] - x[m - j]));
    return (s0 + s1) + (s2 + s3);
}

// La transformée de u, puis X_0 … X_(utiles − 1), facteur compris.
void EstimateurEnveloppe::deplier (double courant, float* X, float facteur, int utiles) noexcept
{
    const auto m = tailleTrame / 2;
    auto* u = demiSignal.data();
    auto* U = demiSpectre.data();
    const auto finPaires = std::min (m / 2, (utiles + 1) / 2);
    const auto finImpaires = std::min (m / 2, utiles / 2);
    // Le cepstre d'un raffinement ne sert que sous la coupure : les cases de la transformée
    // au-delà (et les trois que la boucle par quatre lit en trop) ne sont pas séparées.
    demiTransformee.avant (u, U, std::max (finPaires, finImpaires) + 4);

    // Rangs pairs : parties réelles ; rangs impairs : somme courante des parties imaginaires
    // (au signe de la convention e^(−i…) près).
    const auto f = 2.0f * facteur;
    const auto fDouble = (double) f;
    X[0] = f * U[0];
    if (utiles > m)
        X[m] = f * U[m];
    X[1] = (float) (fDouble * courant);
    // Par blocs de quatre cases en SSE2, paires et impaires rangées ensemble ; chaque valeur par
    // les mêmes opérations qu'en scalaire (a, b = a + u3, c = b + u5, d = c + u7, en double).
    const auto fPaires = _mm_set1_ps (f);
    const auto fImpaires = _mm_set1_pd (fDouble);
    auto courantV = _mm_set1_pd (courant);
    int k = 1;
    for (; k + 3 < m / 2 && k < finImpaires; k += 4)
    {
        const auto u0 = _mm_loadu_ps (U + 2 * k), u1 = _mm_loadu_ps (U + 2 * k + 4);
        const auto paires = _mm_mul_ps (fPaires, _mm_shuffle_ps (u0, u1, _MM_SHUFFLE (2, 0, 2, 0)));
        const auto impaires = _mm_shuffle_ps (u0, u1, _MM_SHUFFLE (3, 1, 3, 1));
        const auto bas = _mm_cvtps_pd (impaires), haut = _mm_cvtps_pd (_mm_movehl_ps (impaires, impaires));
        const auto ab = _mm_move_sd (_mm_add_pd (bas, _mm_unpacklo_pd (bas, bas)), bas);
        const auto partiel = _mm_add_pd (_mm_unpackhi_pd (ab, ab), haut);
        const auto cd = _mm_move_sd (_mm_add_pd (_mm_unpacklo_pd (partiel, partiel), haut), partiel);
        const auto xab = _mm_cvtpd_ps (_mm_mul_pd (fImpaires, _mm_sub_pd (courantV, ab)));
        const auto xcd = _mm_cvtpd_ps (_mm_mul_pd (fImpaires, _mm_sub_pd (courantV, cd)));
        const auto sortiesImpaires = _mm_movelh_ps (xab, xcd);
        _mm_storeu_ps (X + 2 * k, _mm_unpacklo_ps (paires, sortiesImpaires));
        _mm_storeu_ps (X + 2 * k + 4, _mm_unpackhi_ps (paires, sortiesImpaires));
        courantV = _mm_sub_pd (courantV, _mm_unpackhi_pd (cd, cd));
    }
    courant = _mm_cvtsd_f64 (courantV);
    for (int paire = k; paire < finPaires; ++paire)
        X[2 * paire] = f * U[2 * paire];
    for (; k < finImpaires; ++k)
    {
        courant -= (double) U[2 * k + 1];
        X[2 * k + 1] = (float) (fDouble * courant);
    }
}

void EstimateurEnveloppe::cepstre (const float* spectreLog, int utiles) noexcept
{
    const auto cases = tailleTrame / 2 + 1;
    cosinus (spectreLog, tamponCepstre.data(), echelleCepstre, cases, utiles);
}

// La période du fondamental : le plus grand pic du cepstre entre 700 et 70 Hz, s'il passe le seuil ;
// à égalité, la première case ; 0 sans pic. Le maximum quatre cases à la fois (il est exact), puis
// la première case qui l'atteint : la case que donnerait la recherche pas à pas.
int EstimateurEnveloppe::chercherPeriode() const noexcept
{
    const auto* c = tamponCepstre.data();
    auto plusGrand = _mm_set1_ps (seuilPic);
    int i = nBas;
    for (; i + 3 <= nHaut; i += 4)
        plusGrand = _mm_max_ps (plusGrand, _mm_loadu_ps (c + i));
    float quatre[4];
    _mm_storeu_ps (quatre, plusGrand);
    auto maximum = std::max (std::max (quatre[0], quatre[1]), std::max (quatre[2], quatre[3]));
    for (; i <= nHaut; ++i)
        maximum = std::max (maximum, c[i]);
    if (! (maximum > seuilPic))
        return 0;

    auto index = nBas;
    while (c[index] != maximum)
        ++index;
    // Au-dessus de 700 Hz, la période est sous la recherche et le plus grand pic y est celui de deux
    // périodes : la coupure qu'il donnait (une période) laissait l'enveloppe épouser les
    // harmoniques, et transposés ils tombaient dans ses creux pendant que le bruit entre eux montait
    // à leur place (une voix chantée à 800 Hz ressortait à sa hauteur d'entrée). La moitié est la
    // période si son pic est plus grand encore et que rien, sous 0,7 fois sa fréquence, n'approche
    // le plus fort de la trame à 30 dB : le grave d'une voix parlée dont un formant ondule à
    // 1,3 kHz garde sa coupure.
    const auto moitie = index / 2;
    if (moitie > 0 && moitie < nBas)
    {
        auto periode = moitie;
        for (int j = std::max (1, moitie - 2); j <= moitie + 2; ++j)
            periode = c[j] > c[periode] ? j : periode;
        if (c[periode] > maximum)
        {
            const auto* L = logSpectre.data();
            const auto sousLaPeriode = (int) (fractionSousLaPeriode * (float) tailleTrame / (float) periode);
            const auto fin = std::min (tailleTrame / 2 + 1, sousLaPeriode);
            const auto plusFort = *std::max_element (L + 1, L + tailleTrame / 2 + 1);
            if (*std::max_element (L + 1, L + std::max (2, fin)) < plusFort - ecartSousLaPeriode)
                index = periode;
        }
    }
    return index;
}

int EstimateurEnveloppe::choisirCoupure (float f0, int periode) const noexcept
{
    auto coupureCepstre = arrondi (coupureParDefaut * sampleRate);
    if (f0 > 0.0f)
        coupureCepstre = arrondi (0.5 * sampleRate / (double) f0);
    else if (periode > 0)
        coupureCepstre = periode / 2;

    if (coupureCepstre > tailleTrame / 4)
        return tailleTrame / 4;
    return std::max (coupureCepstre, coupureMin);
}

// Filtre le cepstre (passe-bas en quéfrence) et revient au spectre logarithmique lissé.
// Le cepstre est pair : sa moitié 0..N/2 suffit.
void EstimateurEnveloppe::lisser (int coupureCepstre, float* sortie) noexcept
{
    const auto demi = tailleTrame / 2;
    const auto* c = tamponCepstre.data();
    auto* l = tamponLisse.data();

    const auto fin = std::min (coupureCepstre + longueurTransition, demi + 1);
    for (int q = 0; q < fin; ++q)
        l[q] = (q <= coupureCepstre ? 1.0f : raccord[(std::size_t) (q - coupureCepstre)]) * c[q];
    std::fill (l + fin, l + demi + 1, 0.0f);

    cosinus (l, sortie, 1.0f, fin, demi + 1);
}

// Le relevé R = max (L, enveloppe) replié aussitôt lu, sans passer par un tableau : la même
// passe donne le plus grand dépassement de L au-dessus de l'enveloppe. Mêmes opérations que
// replier sur R, dans le même ordre (un maximum est exact) : même cepstre au bit près.
double EstimateurEnveloppe::releverEtReplier (const float* L, const float* enveloppe, float& ecart) noexcept
{
    const auto m = tailleTrame / 2;
    auto* u = demiSignal.data();
    const auto* sinusJ = sinusTable.data();
    const auto* cosinusJ = cosinusTable.data();
    const auto relever = [L, enveloppe] (int k) { return L[k] > enveloppe[k] ? L[k] : enveloppe[k]; };
    const auto inverser = [] (__m128 v) { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3)); };

    const auto r0 = relever (0), rM = relever (m);
    u[0] = 0.5f * (r0 + rM);
    u[m / 2] = relever (m / 2);
    ecart = std::max ({ L[0] - enveloppe[0], L[m] - enveloppe[m], L[m / 2] - enveloppe[m / 2] });

    auto plusGrand = _mm_set1_ps (ecart);
    const auto demi = _mm_set1_ps (0.5f);
    auto s01 = _mm_set_pd (0.0, 0.5 * ((double) r0 - (double) rM));
    auto s23 = _mm_setzero_pd();
    int j = 1;
    for (; j + 3 < m / 2; j += 4)
    {
        const auto l = _mm_loadu_ps (L + j), e = _mm_loadu_ps (enveloppe + j);
        const auto lMiroir = inverser (_mm_loadu_ps (L + m - j - 3));
        const auto eMiroir = inverser (_mm_loadu_ps (enveloppe + m - j - 3));
        plusGrand = _mm_max_ps (plusGrand, _mm_max_ps (_mm_sub_ps (l, e), _mm_sub_ps (lMiroir, eMiroir)));
        const auto a = _mm_max_ps (l, e), b = _mm_max_ps (lMiroir, eMiroir);
        const auto somme = _mm_mul_ps (demi, _mm_add_ps (a, b));
        const auto difference = _mm_sub_ps (a, b);
        const auto rotation = _mm_mul_ps (_mm_loadu_ps (sinusJ + j), difference);
        _mm_storeu_ps (u + j, _mm_sub_ps (somme, rotation));
        _mm_storeu_ps (u + m - j - 3, inverser (_mm_add_ps (somme, rotation)));
        const auto p = _mm_mul_ps (_mm_loadu_ps (cosinusJ + j), difference);
        s01 = _mm_add_pd (s01, _mm_cvtps_pd (p));
        s23 = _mm_add_pd (s23, _mm_cvtps_pd (_mm_movehl_ps (p, p)));
    }
    float quatre[4];
    _mm_storeu_ps (quatre, plusGrand);
    ecart = std::max (std::max (quatre[0], quatre[1]), std::max (quatre[2], quatre[3]));

    auto s0 = _mm_cvtsd_f64 (s01);
    const auto s1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (s01, s01));
    const auto s2 = _mm_cvtsd_f64 (s23);
    const auto s3 = _mm_cvtsd_f64 (_mm_unpackhi_pd (s23, s23));
    for (; j < m / 2; ++j)
    {
        ecart = std::max ({ ecart, L[j] - enveloppe[j], L[m - j] - enveloppe[m - j] });
        const auto a = relever (j), b = relever (m - j);
        const auto somme = 0.5f * (a + b);
        const auto difference = a - b;
        u[j] = somme - sinusJ[j] * difference;
        u[m - j] = somme + sinusJ[j] * difference;
        s0 += (double) (cosinusJ[j] * difference);
    }
    return (s0 + s1) + (s2 + s3);
}

void EstimateurEnveloppe::estimer (const float* magnitudes, float* enveloppe, float f0) noexcept
{
    const auto cases = tailleTrame / 2 + 1;
    auto* L = logSpectre.data();
    for (int k = 0; k < cases; ++k)
    {
        const auto m = magnitudes[k];
        L[k] = explog::logarithme (m > plancherMagnitude ? m : plancherMagnitude);
    }

    cepstre (L, cases);
    dernierePeriode = f0 > 0.0f ? 0 : chercherPeriode();
    derniereCoupure = choisirCoupure (f0, dernierePeriode);
    lisser (derniereCoupure, enveloppe);

    derniersRaffinements = 0;
    while (derniersRaffinements < raffinementsMax)
    {
        auto ecart = 0.0f;
        const auto courant = releverEtReplier (L, enveloppe, ecart);
        if (std::max (0.0f, ecart) < ecartAdmis)
            return;

        // Le lissage ne lira que le cepstre sous la coupure et son raccord.
        deplier (courant, tamponCepstre.data(), echelleCepstre, std::min (derniereCoupure + longueurTransition, cases));
        lisser (derniereCoupure, enveloppe);
        ++derniersRaffinements;
    }
}
