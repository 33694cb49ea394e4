#include "Regions.h"

#include "engine/maths/Pi.h"
#include "engine/maths/Trigo.h"
#include "engine/maths/Vecteurs.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace
{
    constexpr float seuilPicRelatif = 1e-4f;   // 80 dB sous la case la plus forte
}

void Regions::preparer (int tailleTrame)
{
    demi = tailleTrame / 2;
    pasPhase = (float) constantes::deuxPi * (float) (tailleTrame / 8) / (float) tailleTrame;
    const auto cases = (std::size_t) demi + 1;
    pics.assign (cases, 0);
    decalagesPics.assign (cases + 3, 0);
    for (auto* tableau : { &rotationsPics, &sinusPics, &cosinusPics })
        tableau->assign (cases + 3, 0.0f);
    rotationPrecedente.assign (cases, 0.0f);
    rotationCourante.assign (cases, 0.0f);
    liste.assign (cases, Region {});
    nbRegions = 0;
}

void Regions::oublier() noexcept
{
    std::fill (rotationPrecedente.begin(), rotationPrecedente.end(), 0.0f);
    std::fill (rotationCourante.begin(), rotationCourante.end(), 0.0f);
    std::fill (pics.begin(), pics.end(), 0);
}

// Strictement au-dessus des voisins du bas, au moins égal à ceux du haut : d'un sommet plat,
// la case la plus basse est le pic.
int Regions::trouverPics (const float* m, float maximum) noexcept
{
    auto* p = pics.data();
    const auto seuil = maximum * seuilPicRelatif;
    auto nbPics = 0;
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
            p[nbPics++] = k + __builtin_ctz (masque);
            masque &= masque - 1;
        }
    }
    for (; k <= dernier; ++k)
        if (m[k] > seuil && m[k] > m[k - 1] && m[k] >= m[k + 1] && m[k] > m[k - 2] && m[k] >= m[k + 2])
            p[nbPics++] = k;
    return nbPics;
}

// Pour quatre pics (SSE2), de j à j + 3 ; au-delà du dernier, le premier du groupe est repris.
// La fréquence vraie f, en cases : l'avance de phase depuis la trame précédente, moins celle du
// centre de la case, repliée (une case nulle à la trame précédente avait une phase 0). Puis le
// décalage f β − f, son arrondi l, et la rotation θ de la région, lue à la destination q + l.
// Plusieurs canaux : l'avance est celle de la somme de leurs produits, chacun pesant selon son
// énergie.
void Regions::preparerPics (const CanalSpectral* const canaux[], int nombre, int j, int nbPics, float beta) noexcept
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
    const auto decalage = _mm_sub_ps (_mm_mul_ps (f, _mm_set1_ps (beta)), f);
    const auto l = vecteurs::arrondir (decalage);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (decalagesPics.data() + j), l);

    // Une destination hors du spectre n'est pas lue (la région sera sautée).
    float rotation[4];
    for (int v = 0; v < 4; ++v)
    {
        const auto cible = k[v] + decalagesPics[(std::size_t) (j + v)];
        rotation[v] = cible >= 0 && cible <= demi ? rotationPrecedente[(std::size_t) cible] : 0.0f;
    }
    const auto theta = trigo::replier (_mm_add_ps (_mm_mul_ps (decalage, pas), _mm_loadu_ps (rotation)));
    __m128 sinus, cosinus;
    trigo::sinusCosinus (theta, sinus, cosinus);
    _mm_storeu_ps (rotationsPics.data() + j, theta);
    _mm_storeu_ps (sinusPics.data() + j, sinus);
    _mm_storeu_ps (cosinusPics.data() + j, cosinus);
}

void Regions::decider (const float* magnitude, float maximum, const CanalSpectral* const canaux[], int nombre, float beta) noexcept
{
    std::fill (rotationCourante.begin(), rotationCourante.end(), 0.0f);
    const auto nbPics = trouverPics (magnitude, maximum);
    for (int j = 0; j < nbPics; j += 4)
        preparerPics (canaux, nombre, j, nbPics, beta);

    nbRegions = 0;
    for (int j = 0; j < nbPics; ++j)
    {
        const auto q = pics[(std::size_t) j];
        auto bas = j == 0 ? 0 : (pics[(std::size_t) j - 1] + q) / 2 + 1;
        auto haut = j == nbPics - 1 ? demi : (q + pics[(std::size_t) j + 1]) / 2;
        if (beta < 1.0f)
        {
            // Les régions rétrécies restent séparées une fois rapprochées.
            bas = q - (int) std::floor ((float) (q - bas) * beta);
            haut = q + (int) std::floor ((float) (haut - q) * beta);
        }

        const auto l = decalagesPics[(std::size_t) j];
        const auto cible = q + l;
        if (cible < 0 || cible > demi)
            continue;

        auto& region = liste[(std::size_t) nbRegions++];
        region.debut = std::max (bas, -l);
        region.fin = std::min (haut, demi - l);
        region.decalage = l;
        region.sinus = sinusPics[(std::size_t) j];
        region.cosinus = cosinusPics[(std::size_t) j];

        const auto theta = rotationsPics[(std::size_t) j];
        for (int k = region.debut; k <= region.fin; ++k)
            rotationCourante[(std::size_t) (k + l)] = theta;
    }
    // La rotation de cette trame devient la référence de la suivante.
    std::swap (rotationPrecedente, rotationCourante);
}
