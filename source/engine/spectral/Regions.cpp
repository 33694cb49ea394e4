#include "Regions.h"

#include "engine/maths/ExpLog.h"
#include "engine/maths/Pi.h"
#include "engine/maths/Trigo.h"
#include "engine/maths/Vecteurs.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace
{
    // 120 dB sous la case la plus forte. À 80 dB, les partiels d'une voyelle propre passés sous le
    // seuil (au-delà de 4 kHz) partaient tous avec la dernière région, d'un même décalage : un
    // peigne inharmonique que la couleur relevait au niveau de la destination.
    constexpr float seuilPicRelatif = 1e-6f;
    constexpr float margeDecalage = 0.15f;   // cases
    constexpr float pi = (float) constantes::pi;

    // Une attaque entrée dans le dernier saut est dans l'analyse de neuf trames : huit où elle est
    // dans la fenêtre, et la suivante, dont l'avance de phase se lit sur une trame qui l'avait.
    constexpr int tramesAttaque = 9;
    // Un partiel stable avance d'un dixième de case au plus d'une trame à l'autre ; celui qu'un pic
    // retrouve pendant l'attaque est à une case au plus de lui.
    constexpr float ecartStable = 0.1f;
    constexpr float ecartRetrouve = 1.0f;

    constexpr double abordsHz = 1000.0;
    constexpr float isolement = 0.031622777f;   // −30 dB
    constexpr float significatif = 0.01f;       // −40 dB sous le plus fort
    constexpr float audible = 1e-4f;            // −80 dB
    constexpr float ecartAppui = 0.69f;         // népers, 6 dB
    constexpr float ecartEntreHarmoniques = 0.3f;      // de l'écart entre deux harmoniques
    constexpr float releveEntreHarmoniques = 100.0f;   // 40 dB
    constexpr double frequenceHarmoniques = 6000.0;    // Hz
}

void Regions::preparer (int tailleTrame, double sampleRate)
{
    demi = tailleTrame / 2;
    abords = (int) std::lround (abordsHz * tailleTrame / sampleRate);
    caseHarmoniques = (float) (frequenceHarmoniques * tailleTrame / sampleRate);
    pasPhase = (float) constantes::deuxPi * (float) (tailleTrame / 8) / (float) tailleTrame;
    const auto cases = (std::size_t) demi + 1;
    pics.assign (cases, 0);
    decalagesPics.assign (cases + 3, 0);
    for (auto* tableau : { &rotationsPics, &sinusPics, &cosinusPics, &frequencesPics })
        tableau->assign (cases + 3, 0.0f);
    for (auto* etat : { &precedentes, &courantes, &tenues })
    {
        etat->picDeCase.assign (cases, -1);
        for (auto* tableau : { &etat->rotation, &etat->decalage, &etat->frequence, &etat->stable })
            tableau->assign (cases, 0.0f);
    }
    liste.assign (cases, Region {});
    seuls.assign (cases, 0);
    magnitudeVoix.assign (cases, 0.0f);
    avecSeuls = false;
    plusFort = 0.0f;
    nbPics = 0;
    nbRegions = 0;
    tramesTenues = 0;
    tramesPassees = 0;
}

void Regions::oublier() noexcept
{
    for (auto* etat : { &precedentes, &courantes, &tenues })
        std::fill (etat->picDeCase.begin(), etat->picDeCase.end(), -1);
    std::fill (pics.begin(), pics.end(), 0);
    nbPics = 0;
    tramesTenues = 0;
    tramesPassees = 0;
}

// Tant qu'une attaque est dans l'analyse, la fréquence vraie des pics est brouillée : celle d'un
// partiel tenu prend l'avance de l'attaque, et sa rotation, qui s'accumule, la garderait pour de
// bon (chaque clic déplaçait pour de bon la phase de la voyelle dessous). Les partiels stables
// juste avant elle sont tenus : un pic qui en retrouve un reprend sa fréquence, et la phase et le
// décalage qu'il aurait eus sans l'attaque ; un partiel que l'attaque a noyé reprend les siens en
// ressortant. Un son qui part du silence n'a rien de stable avant lui : rien n'est tenu.
// Une attaque pendant une autre prolonge la tenue sans reprendre son départ.
void Regions::tenir() noexcept
{
    if (tramesTenues == 0)
    {
        tramesPassees = 0;
        tenues = precedentes;
        for (std::size_t j = 0; j < tenues.frequence.size(); ++j)
            if (tenues.stable[j] <= 0.0f)
                tenues.frequence[j] = -1.0f;
    }
    tramesTenues = tramesAttaque;
}

// Strictement au-dessus des voisins du bas, au moins égal à ceux du haut : d'un sommet plat,
// la case la plus basse est le pic.
int Regions::trouverPics (const float* m, float maximum) noexcept
{
    auto* p = pics.data();
    const auto seuil = maximum * seuilPicRelatif;
    auto trouves = 0;
    const auto dernier = demi - 2;

    // Quatre cases à la fois en SSE2 : la plupart ne sont pas des pics, le masque les saute d'un coup.
    const auto seuils = _mm_set1_ps (seuil);
    int k = 2;
    for (; k + 3 <= dernier; k += 4)
    {
        const auto c = _mm_loadu_ps (m + k);
        const auto bas = _mm_and_ps (_mm_cmpgt_ps (c, _mm_loadu_ps (m + k - 1)), _mm_cmpgt_ps (c, _mm_loadu_ps (m + k - 2)));
        const auto haut = _mm_and_ps (_mm_cmpge_ps (c, _mm_loadu_ps (m + k + 1)), _mm_cmpge_ps (c, _mm_loadu_ps (m + k + 2)));
        auto masque = (unsigned) _mm_movemask_ps (_mm_and_ps (_mm_cmpgt_ps (c, seuils), _mm_and_ps (bas, haut)));
        while (masque != 0)
        {
            p[trouves++] = k + __builtin_ctz (masque);
            masque &= masque - 1;
        }
    }
    for (; k <= dernier; ++k)
        if (m[k] > seuil && m[k] > m[k - 1] && m[k] >= m[k + 1] && m[k] > m[k - 2] && m[k] >= m[k + 2])
            p[trouves++] = k;
    return trouves;
}

// Pour quatre pics (SSE2), de j à j + 3 ; au-delà du dernier, le premier du groupe est repris.
// La fréquence vraie f, en cases : l'avance de phase depuis la trame précédente, moins celle du
// centre de la case, repliée (une case nulle à la trame précédente avait une phase 0). Puis le
// décalage f β − f, son arrondi l, et la rotation de la région.
// La rotation suit la phase au centre de la trame : ρ avance de s Δ par trame et la région tourne
// de θ = ρ − π l. Monter le contenu d'une case change de π sa phase au centre ; sans ce terme, un
// partiel au milieu d'une case, dont l bascule d'une trame à l'autre, sautait de π à chaque fois.
// ρ de la trame précédente est lu à la case du pic, côté analyse : là, les régions se partagent
// les cases sans se chevaucher. Lue à la destination, la rotation pouvait être celle d'une région
// voisine rapprochée (β < 1), dont le partiel prenait alors l'avance (à −24, l'harmonique 12 de
// 220 Hz sortait à 682,5 Hz).
// Plusieurs canaux : l'avance est celle de la somme de leurs produits, chacun pesant selon son
// énergie.
void Regions::preparerPics (const CanalSpectral* const canaux[], int nombre, int j, float beta) noexcept
{
    int k[4];
    for (int v = 0; v < 4; ++v)
        k[v] = pics[(std::size_t) (j + v < nbPics ? j + v : j)];

    const auto zero = _mm_setzero_ps();
    __m128 y = zero, x = zero;
    for (int c = 0; c < nombre; ++c)
    {
        const auto& canal = *canaux[c];
        float re[4], im[4], rp[4], ip[4];
        for (int v = 0; v < 4; ++v)
        {
            const auto i = (std::size_t) k[v];
            re[v] = canal.reel[i];
            im[v] = canal.imaginaire[i];
            rp[v] = canal.reelPrecedent[i];
            ip[v] = canal.imaginairePrecedent[i];
        }
        const auto vRe = _mm_loadu_ps (re), vIm = _mm_loadu_ps (im);
        const auto vRp = _mm_loadu_ps (rp), vIp = _mm_loadu_ps (ip);
        const auto premiere = _mm_and_ps (_mm_cmpeq_ps (vRp, zero), _mm_cmpeq_ps (vIp, zero));
        const auto yc = trigo::selon (premiere, vIm, _mm_sub_ps (_mm_mul_ps (vIm, vRp), _mm_mul_ps (vRe, vIp)));
        const auto xc = trigo::selon (premiere, vRe, _mm_add_ps (_mm_mul_ps (vRe, vRp), _mm_mul_ps (vIm, vIp)));
        // Le premier canal tel quel : un canal seul ne passe par aucune addition (le signe de −0 compte).
        y = c == 0 ? yc : _mm_add_ps (y, yc);
        x = c == 0 ? xc : _mm_add_ps (x, xc);
    }
    const auto avance = trigo::arcTangente2 (y, x);

    const auto cases = _mm_cvtepi32_ps (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (k)));
    const auto pas = _mm_set1_ps (pasPhase);
    const auto f = _mm_add_ps (cases, _mm_div_ps (trigo::replier (_mm_sub_ps (avance, _mm_mul_ps (cases, pas))), pas));
    _mm_storeu_ps (frequencesPics.data() + j, f);

    float rotation[4], precedent[4];
    for (int v = 0; v < 4; ++v)
    {
        const auto i = (std::size_t) k[v];
        rotation[v] = precedentes.lire (precedentes.rotation, i);
        precedent[v] = precedentes.lire (precedentes.decalage, i);
        const auto jTenu = tenues.picDeCase[i];
        const auto tenue = jTenu < 0 ? -1.0f : tenues.frequence[(std::size_t) jTenu];
        if (tramesTenues > 0 && tenue > 0.0f && std::abs (tenue - (float) k[v]) <= ecartRetrouve)
        {
            const auto r = tenues.rotation[(std::size_t) jTenu] + (float) tramesPassees * (tenue * beta - tenue) * pasPhase;
            frequencesPics[(std::size_t) (j + v)] = tenue;
            rotation[v] = r - 2.0f * pi * std::floor ((r + pi) / (2.0f * pi));
            precedent[v] = tenues.decalage[(std::size_t) jTenu];
        }
    }
    const auto frequence = _mm_loadu_ps (frequencesPics.data() + j);
    const auto decalage = _mm_sub_ps (_mm_mul_ps (frequence, _mm_set1_ps (beta)), frequence);

    // Le décalage entier de la trame précédente reste tant que s n'en sort pas de plus d'une
    // demi-case et d'une marge : un partiel au milieu d'une case, dont la fréquence vraie tremble
    // (ses voisins y battent), ne saute plus d'une case à l'autre à chaque trame.
    const auto vPrecedent = _mm_loadu_ps (precedent);
    const auto ecart = _mm_andnot_ps (_mm_set1_ps (-0.0f), _mm_sub_ps (decalage, vPrecedent));
    const auto garder = _mm_cmple_ps (ecart, _mm_set1_ps (0.5f + margeDecalage));
    const auto l = _mm_cvttps_epi32 (trigo::selon (garder, vPrecedent, _mm_cvtepi32_ps (vecteurs::arrondir (decalage))));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (decalagesPics.data() + j), l);

    const auto rho = trigo::replier (_mm_add_ps (_mm_mul_ps (decalage, pas), _mm_loadu_ps (rotation)));
    const auto theta = trigo::replier (_mm_sub_ps (rho, _mm_mul_ps (_mm_set1_ps (pi), _mm_cvtepi32_ps (l))));
    __m128 sinus, cosinus;
    trigo::sinusCosinus (theta, sinus, cosinus);
    _mm_storeu_ps (rotationsPics.data() + j, rho);
    _mm_storeu_ps (sinusPics.data() + j, sinus);
    _mm_storeu_ps (cosinusPics.data() + j, cosinus);
}

void Regions::decider (const float* magnitude, float maximum, const CanalSpectral* const canaux[], int nombre, float beta,
                       bool attaque) noexcept
{
    if (attaque)
        tenir();
    nbPics = trouverPics (magnitude, maximum);
    chercherPartielsSeuls (magnitude, maximum);
    for (int j = 0; j < nbPics; j += 4)
        preparerPics (canaux, nombre, j, beta);

    nbRegions = 0;
    for (int j = 0; j < nbPics; ++j)
    {
        const auto q = pics[(std::size_t) j];
        auto bas = basDuPic (j);
        auto haut = hautDuPic (j);
        const auto l = decalagesPics[(std::size_t) j];
        const auto f = frequencesPics[(std::size_t) j];
        std::fill (courantes.picDeCase.begin() + bas, courantes.picDeCase.begin() + haut + 1, j);
        courantes.rotation[(std::size_t) j] = rotationsPics[(std::size_t) j];
        courantes.decalage[(std::size_t) j] = (float) l;
        courantes.frequence[(std::size_t) j] = f;
        courantes.stable[(std::size_t) j] = std::abs (f - precedentes.lire (precedentes.frequence, (std::size_t) q)) < ecartStable ? 1.0f : 0.0f;

        // Sous le premier pic, au-delà de sa largeur du côté haut, il n'y a pas de partiel : des
        // lobes et du continu, que la couleur de la destination (blanchis par une enveloppe qui y
        // plonge) relevait en sous-harmoniques. Ils suivent la région sans être relevés.
        const auto relevable = j == 0 && nbPics > 1 ? std::max (bas, q - (haut - q)) : bas;
        const auto cible = q + l;
        if (cible < 0 || cible > demi)
            continue;

        auto& region = liste[(std::size_t) nbRegions++];
        region.pic = q;
        region.bas = std::max (bas, -l);
        region.haut = std::min (haut, demi - l);
        if (beta < 1.0f)
        {
            // Les régions rétrécies restent séparées une fois rapprochées.
            bas = q - (int) std::floor ((float) (q - bas) * beta);
            haut = q + (int) std::floor ((float) (haut - q) * beta);
        }
        region.debut = std::max (bas, -l);
        region.fin = std::min (haut, demi - l);
        region.decalage = l;
        region.debutRelevable = std::max (region.debut, relevable);
        region.sinus = sinusPics[(std::size_t) j];
        region.cosinus = cosinusPics[(std::size_t) j];
        region.seul = seuls[(std::size_t) j] != 0;
        region.frequence = f;
        region.releve = std::numeric_limits<float>::max();
    }
    // Cette trame devient la référence de la suivante ; les cases sans pic n'ont ni phase ni
    // fréquence.
    if (nbPics == 0)
        std::fill (courantes.picDeCase.begin(), courantes.picDeCase.end(), -1);
    std::swap (precedentes, courantes);
    if (tramesTenues > 0)
    {
        --tramesTenues;
        ++tramesPassees;
    }
}

void Regions::chercherPartielsSeuls (const float* m, float maximum) noexcept
{
    avecSeuls = false;
    plusFort = maximum;
    for (int j = 0; j < nbPics; ++j)
    {
        const auto q = pics[(std::size_t) j];
        const auto fort = m[q] >= maximum * significatif;
        auto seul = fort;
        const auto voisin = m[q] * isolement;
        for (int i = j - 1; seul && i >= 0 && pics[(std::size_t) i] >= q - abords; --i)
            seul = m[pics[(std::size_t) i]] < voisin;
        for (int i = j + 1; seul && i < nbPics && pics[(std::size_t) i] <= q + abords; ++i)
            seul = m[pics[(std::size_t) i]] < voisin;
        seuls[(std::size_t) j] = seul ? 1 : 0;
        avecSeuls = avecSeuls || seul;
    }
}

void Regions::appuyer (const float* L, float* enveloppe) const noexcept
{
    const auto lnPlusFort = explog::logarithme (plusFort > 1e-30f ? plusFort : 1e-30f);
    const auto seuilPremier = lnPlusFort + explog::logarithme (significatif);
    const auto seuilSuivants = lnPlusFort + explog::logarithme (audible);
    auto precedent = -1;
    auto niveauPrecedent = 0.0f;
    for (int j = 0; j < nbPics; ++j)
    {
        const auto q = pics[(std::size_t) j];
        const auto niveau = L[q];
        if (seuls[(std::size_t) j] != 0 || niveau < (precedent < 0 ? seuilPremier : seuilSuivants)
            || niveau < enveloppe[q] - ecartAppui)
            continue;
        if (precedent < 0)
            std::fill (enveloppe, enveloppe + q, niveau);
        else if (q - precedent <= 2 * abords)
        {
            const auto pente = (niveau - niveauPrecedent) / (float) (q - precedent);
            for (int k = precedent + 1; k < q; ++k)
                enveloppe[k] = niveauPrecedent + pente * (float) (k - precedent);
        }
        enveloppe[q] = niveau;
        precedent = q;
        niveauPrecedent = niveau;
    }
    for (int k = 0; k <= demi; ++k)
        enveloppe[k] = enveloppe[k] > L[k] ? enveloppe[k] : L[k];
}

void Regions::limiterEntreHarmoniques (int periode) noexcept
{
    if (periode <= 0)
        return;
    const auto harmonique = (float) (2 * demi) / (float) periode;   // cases
    for (int r = 0; r < nbRegions; ++r)
    {
        auto& region = liste[(std::size_t) r];
        if (region.seul || region.frequence > caseHarmoniques)
            continue;
        const auto rang = std::max (1.0f, std::floor (region.frequence / harmonique + 0.5f));
        if (std::abs (region.frequence - rang * harmonique) > ecartEntreHarmoniques * harmonique)
            region.releve = releveEntreHarmoniques;
    }
}

const float* Regions::sansPartielsSeuls (const float* m) noexcept
{
    if (! avecSeuls)
        return m;
    std::copy (m, m + demi + 1, magnitudeVoix.begin());
    for (int j = 0; j < nbPics; ++j)
    {
        if (seuls[(std::size_t) j] == 0)
            continue;
        const auto q = pics[(std::size_t) j];
        const auto bas = std::max (basDuPic (j), q - abords), haut = std::min (hautDuPic (j), q + abords);
        const auto bord = std::max (bas > 0 ? m[bas - 1] : 0.0f, haut < demi ? m[haut + 1] : 0.0f);
        std::fill (magnitudeVoix.begin() + bas, magnitudeVoix.begin() + haut + 1, bord);
    }
    return magnitudeVoix.data();
}

void Regions::avancesParCase (float* avances) const noexcept
{
    std::fill (avances, avances + demi + 1, 0.0f);
    for (int j = 0; j < nbPics; ++j)
        std::fill (avances + basDuPic (j), avances + hautDuPic (j) + 1, frequencesPics[(std::size_t) j] * pasPhase);
}
