#include "Transformee.h"

#include "engine/maths/Pi.h"
#include "engine/maths/TamponAligne.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include <emmintrin.h>
#include <fftw3.h>

// Une transformée réelle de N points est une transformée complexe de N/2 points (échantillons
// pairs en parties réelles, impairs en parties imaginaires) suivie d'une séparation. FFTW estime
// ce même découpage pour sa transformée réelle, mais sa séparation, scalaire, coûtait deux fois
// la transformée complexe : elle est faite ici en SSE2 (toujours présent en x86-64), avec les
// mêmes opérations que FFTW dans le même ordre, si bien que le spectre ne change pas d'un bit.
// Les plans sont faits sur des tableaux de la préparation, hors place, puis exécutés sur ceux de
// l'appelant, de même alignement (TamponAligne) : plus de copie vers des tampons à eux.
struct Transformee::Fftw
{
    explicit Fftw (int n)
        : taille (n)
    {
        planificateurPartage();
        TamponAligne signal, spectre;
        signal.allouer ((std::size_t) n);
        spectre.allouer ((std::size_t) n + 2);
        auto* s = reinterpret_cast<fftwf_complex*> (signal.data());
        auto* z = reinterpret_cast<fftwf_complex*> (spectre.data());
        // Des plans estimés : choisis en quelques millisecondes, et les mêmes d'un processus à
        // l'autre, alors que des plans mesurés changeaient le rendu à chaque lancement.
        // L'entrée peut être écrasée, ce qui évite au plan une copie.
        avant = fftwf_plan_dft_1d (n / 2, s, z, FFTW_FORWARD, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
        inverse = fftwf_plan_dft_1d (n / 2, z, s, FFTW_BACKWARD, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);

        // W^k = cos − i sin (2πk / N), k < N/4.
        cosinus.resize ((std::size_t) n / 4);
        sinus.resize ((std::size_t) n / 4);
        for (int k = 0; k < n / 4; ++k)
        {
            cosinus[(std::size_t) k] = (float) std::cos (constantes::deuxPi * k / n);
            sinus[(std::size_t) k] = (float) std::sin (constantes::deuxPi * k / n);
        }
    }

    ~Fftw()
    {
        if (avant != nullptr)
            fftwf_destroy_plan (avant);
        if (inverse != nullptr)
            fftwf_destroy_plan (inverse);
    }

    Fftw (const Fftw&) = delete;
    Fftw& operator= (const Fftw&) = delete;

    bool valide() const noexcept { return avant != nullptr && inverse != nullptr; }

    // D'autres greffons de l'hôte peuvent planifier avec la même libfftw3f au même moment :
    // un verrou à nous ne les protégerait pas, celui de FFTW couvre tout le processus.
    static void planificateurPartage()
    {
        [[maybe_unused]] static const bool fait = []
        {
            fftwf_make_planner_thread_safe();
            return true;
        }();
    }

    // Z (N/2 complexes, sortie de la transformée complexe) devient sur place X_0 … X_(N/2).
    // Chaque paire k, N/2 − k : E = (Z_k + Z*_(N/2−k)) / 2, D = (Z_k − Z*_(N/2−k)) / 2,
    // T = W^k (−i) D ; X_k = E + T, X_(N/2−k) = (E − T)*.
    // Seules les paires k < justes sont séparées (au moins : par quatre) ; les autres cases, sauf
    // 0, N/4 et N/2, gardent Z.
    void separer (float* X, int justes) const noexcept
    {
        const auto h = taille / 2, quart = taille / 4;
        const auto fin = std::min (quart, justes);
        const auto r0 = X[0], i0 = X[1];
        X[0] = r0 + i0;
        X[1] = 0.0f;
        X[2 * h] = r0 - i0;
        X[2 * h + 1] = 0.0f;
        X[2 * quart + 1] = -X[2 * quart + 1];

        const auto* C = cosinus.data();
        const auto* S = sinus.data();
        const auto demi = _mm_set1_ps (0.5f), signe = _mm_set1_ps (-0.0f);
        int k = 1;
        for (; k + 3 < quart && k < fin; k += 4)
        {
            const auto q = h - k;
            __m128 ar, ai, br, bi;
            charger (X, k, q, ar, ai, br, bi, signe);
            const auto er = _mm_mul_ps (demi, _mm_add_ps (ar, br)), ei = _mm_mul_ps (demi, _mm_add_ps (ai, bi));
            const auto dr = _mm_mul_ps (demi, _mm_sub_ps (ar, br)), di = _mm_mul_ps (demi, _mm_sub_ps (ai, bi));
            const auto c = _mm_loadu_ps (C + k), s = _mm_loadu_ps (S + k);
            const auto tr = _mm_sub_ps (_mm_mul_ps (c, di), _mm_mul_ps (s, dr));
            const auto ti = _mm_xor_ps (signe, _mm_add_ps (_mm_mul_ps (c, dr), _mm_mul_ps (s, di)));
            ranger (X, k, q, _mm_add_ps (er, tr), _mm_add_ps (ei, ti), _mm_sub_ps (er, tr), _mm_sub_ps (ti, ei));
        }
        for (; k < fin; ++k)
        {
            const auto q = h - k;
            const auto ar = X[2 * k], ai = X[2 * k + 1], br = X[2 * q], bi = -X[2 * q + 1];
            const auto er = 0.5f * (ar + br), ei = 0.5f * (ai + bi), dr = 0.5f * (ar - br), di = 0.5f * (ai - bi);
            const auto tr = C[k] * di - S[k] * dr, ti = -(C[k] * dr + S[k] * di);
            X[2 * k] = er + tr;
            X[2 * k + 1] = ei + ti;
            X[2 * q] = er - tr;
            X[2 * q + 1] = ti - ei;
        }
    }

    // L'inverse de separer, à l'échelle de N près comme une transformée réelle inverse :
    // S = X_k + X*_(N/2−k), D = X_k − X*_(N/2−k), T = i W^−k D ; Z_k = S + T, Z_(N/2−k) = (S − T)*.
    // Les parties imaginaires des cases 0 et N/2 sont ignorées.
    void joindre (float* X) const noexcept
    {
        const auto h = taille / 2, quart = taille / 4;
        const auto a = X[0], b = X[2 * h];
        X[0] = a + b;
        X[1] = a - b;
        X[2 * quart] = 2.0f * X[2 * quart];
        X[2 * quart + 1] = -2.0f * X[2 * quart + 1];

        const auto* C = cosinus.data();
        const auto* S = sinus.data();
        const auto signe = _mm_set1_ps (-0.0f);
        int k = 1;
        for (; k + 3 < quart; k += 4)
        {
            const auto q = h - k;
            __m128 ar, ai, br, bi;
            charger (X, k, q, ar, ai, br, bi, signe);
            const auto sr = _mm_add_ps (ar, br), si = _mm_add_ps (ai, bi);
            const auto dr = _mm_sub_ps (ar, br), di = _mm_sub_ps (ai, bi);
            const auto c = _mm_loadu_ps (C + k), s = _mm_loadu_ps (S + k);
            const auto tr = _mm_xor_ps (signe, _mm_add_ps (_mm_mul_ps (c, di), _mm_mul_ps (s, dr)));
            const auto ti = _mm_sub_ps (_mm_mul_ps (c, dr), _mm_mul_ps (s, di));
            ranger (X, k, q, _mm_add_ps (sr, tr), _mm_add_ps (si, ti), _mm_sub_ps (sr, tr), _mm_sub_ps (ti, si));
        }
        for (; k < quart; ++k)
        {
            const auto q = h - k;
            const auto ar = X[2 * k], ai = X[2 * k + 1], br = X[2 * q], bi = -X[2 * q + 1];
            const auto sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
            const auto tr = -(C[k] * di + S[k] * dr), ti = C[k] * dr - S[k] * di;
            X[2 * k] = sr + tr;
            X[2 * k + 1] = si + ti;
            X[2 * q] = sr - tr;
            X[2 * q + 1] = ti - si;
        }
    }

    // Les cases k … k + 3 en parties réelles et imaginaires, et leurs partenaires q … q − 3
    // dans le même ordre, conjugués.
    static void charger (const float* X, int k, int q, __m128& ar, __m128& ai, __m128& br, __m128& bi,
                         __m128 signe) noexcept
    {
        const auto a0 = _mm_loadu_ps (X + 2 * k), a1 = _mm_loadu_ps (X + 2 * k + 4);
        const auto b0 = _mm_loadu_ps (X + 2 * (q - 3)), b1 = _mm_loadu_ps (X + 2 * (q - 1));
        ar = _mm_shuffle_ps (a0, a1, _MM_SHUFFLE (2, 0, 2, 0));
        ai = _mm_shuffle_ps (a0, a1, _MM_SHUFFLE (3, 1, 3, 1));
        br = _mm_shuffle_ps (b1, b0, _MM_SHUFFLE (0, 2, 0, 2));
        bi = _mm_xor_ps (signe, _mm_shuffle_ps (b1, b0, _MM_SHUFFLE (1, 3, 1, 3)));
    }

    // Range x dans les cases k … k + 3 et y dans q … q − 3 (entrelacées, y en ordre inverse).
    static void ranger (float* X, int k, int q, __m128 xr, __m128 xi, __m128 yr, __m128 yi) noexcept
    {
        _mm_storeu_ps (X + 2 * k, _mm_unpacklo_ps (xr, xi));
        _mm_storeu_ps (X + 2 * k + 4, _mm_unpackhi_ps (xr, xi));
        const auto bas = _mm_unpacklo_ps (yr, yi), haut = _mm_unpackhi_ps (yr, yi);
        _mm_storeu_ps (X + 2 * (q - 1), _mm_shuffle_ps (bas, bas, _MM_SHUFFLE (1, 0, 3, 2)));
        _mm_storeu_ps (X + 2 * (q - 3), _mm_shuffle_ps (haut, haut, _MM_SHUFFLE (1, 0, 3, 2)));
    }

    int taille;
    fftwf_plan avant = nullptr, inverse = nullptr;
    std::vector<float> cosinus, sinus;
};

Transformee::Transformee() = default;
Transformee::~Transformee() = default;
Transformee::Transformee (Transformee&&) noexcept = default;
Transformee& Transformee::operator= (Transformee&&) noexcept = default;

void Transformee::preparer (int ordre, Fabrique fabrique)
{
    fftw.reset();
    autre.reset();
    tailleTrame = 1 << ordre;

    if (fabrique != nullptr)
    {
        autre = fabrique (ordre);
        return;
    }

    // Un plan estimé ne manque que faute de mémoire : pas de repli sur une autre réalisation, qui
    // pourrait verrouiller le fil audio.
    fftw = std::make_unique<Fftw> (tailleTrame);
    if (! fftw->valide())
    {
        fftw.reset();
        throw std::bad_alloc();
    }
}

void Transformee::avant (float* signal, float* spectre) noexcept
{
    avant (signal, spectre, tailleTrame / 2 + 1);
}

void Transformee::avant (float* signal, float* spectre, int casesJustes) noexcept
{
    if (fftw == nullptr)
    {
        autre->avant (signal, spectre);
        return;
    }
    fftwf_execute_dft (fftw->avant, reinterpret_cast<fftwf_complex*> (signal), reinterpret_cast<fftwf_complex*> (spectre));
    fftw->separer (spectre, casesJustes);
}

void Transformee::inverse (float* spectre, float* signal) noexcept
{
    if (fftw == nullptr)
    {
        autre->inverse (spectre, signal);
        return;
    }
    fftw->joindre (spectre);
    fftwf_execute_dft (fftw->inverse, reinterpret_cast<fftwf_complex*> (spectre), reinterpret_cast<fftwf_complex*> (signal));
}
