#include "Couleur.h"

#include "EstimateurEnveloppe.h"
#include "engine/maths/ExpLog.h"
#include "engine/maths/Trigo.h"

#include <algorithm>

#include <emmintrin.h>

void Couleur::preparer (int tailleTrame)
{
    demi = tailleTrame / 2;
    const auto cases = (std::size_t) demi + 1;
    couleur.assign (cases, 0.0f);
    blanchiment.assign (cases, 0.0f);
    caseLue.assign (cases, 0);
    phiLu = 0.0f;
}

// Sans formant, la couleur et le blanchiment lisent la même enveloppe aux mêmes cases.
void Couleur::colorer (const float* enveloppe, float phi) noexcept
{
    auto* c = couleur.data();
    auto* b = blanchiment.data();
    if (phi == 1.0f)
    {
        for (int k = 0; k <= demi; ++k)
        {
            c[k] = explog::exponentielle (enveloppe[k]);
            b[k] = 1.0f / c[k];
        }
        return;
    }
    // La lecture interpolée d'abord, quatre cases à la fois (SSE2, les mêmes opérations que
    // lireEnveloppe), les exponentielles ensuite : cette passe-là, GCC la vectorise.
    const auto vPhi = _mm_set1_ps (phi), vDemi = _mm_set1_ps ((float) demi), zero = _mm_setzero_ps();
    const auto premiere = _mm_set1_ps (enveloppe[0]), derniere = _mm_set1_ps (enveloppe[demi]);
    int j = 0;
    for (; j + 3 <= demi; j += 4)
    {
        const auto x = _mm_div_ps (_mm_cvtepi32_ps (_mm_setr_epi32 (j, j + 1, j + 2, j + 3)), vPhi);
        const auto dedans = _mm_and_ps (_mm_cmpgt_ps (x, zero), _mm_cmplt_ps (x, vDemi));
        const auto bas = _mm_cvttps_epi32 (_mm_and_ps (dedans, x));   // 0 hors du spectre
        int i[4];
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (i), bas);
        const auto a = _mm_setr_ps (enveloppe[i[0]], enveloppe[i[1]], enveloppe[i[2]], enveloppe[i[3]]);
        const auto d = _mm_setr_ps (enveloppe[i[0] + 1], enveloppe[i[1] + 1], enveloppe[i[2] + 1], enveloppe[i[3] + 1]);
        const auto fraction = _mm_sub_ps (x, _mm_cvtepi32_ps (bas));
        const auto lue = _mm_add_ps (a, _mm_mul_ps (fraction, _mm_sub_ps (d, a)));
        const auto bord = trigo::selon (_mm_cmpge_ps (x, vDemi), derniere, premiere);
        _mm_storeu_ps (c + j, trigo::selon (dedans, lue, bord));
    }
    for (; j <= demi; ++j)
        c[j] = lireEnveloppe (enveloppe, demi, (float) j / phi);
    for (int k = 0; k <= demi; ++k)
    {
        c[k] = explog::exponentielle (c[k]);
        b[k] = 1.0f / explog::exponentielle (enveloppe[k]);
    }
}

void Couleur::placerLectures (float phi) noexcept
{
    if (phi == phiLu)
        return;
    phiLu = phi;
    for (int e = 0; e <= demi; ++e)
        caseLue[(std::size_t) e] = phi == 1.0f ? e : std::min (demi, (int) ((float) e / phi + 0.5f));
}
