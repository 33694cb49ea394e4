#include "Decaleur.h"

#include "engine/Lissage.h"
#include "engine/maths/ExpLog.h"
#include "engine/maths/Pi.h"
#include "engine/maths/Trigo.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace
{
    constexpr float pi = (float) constantes::pi;
    constexpr float deuxPi = (float) constantes::deuxPi;
    constexpr float seuilPicRelatif = 1e-4f;   // 80 dB sous la case la plus forte
    constexpr double seuilEnergie = 1e-20;
    constexpr float gainEnergieMin = 0.25f, gainEnergieMax = 4.0f;

    // Deux canaux : une case déplacée garde son image (côté / milieu), sauf si elle porte plus de
    // quatre fois (12 dB) le côté que l'entrée avait à sa destination, ou si la couleur la relève
    // de plus de 40 dB : ce n'était alors qu'un fond (bruit propre à chaque canal, arrondi) sous la
    // voix qu'elle rejoint, et son image, recolorée au niveau de la voix, l'aurait élargie.
    constexpr float coteAdmis = 4.0f;
    constexpr float gainFiable = 100.0f;

    // Σ re² + im² (im facultatif) en double, et le plus grand re si maximum est donné. Quatre sommes
    // et quatre maxima partiels : une seule chaîne de 1025 additions bridait la boucle (le maximum
    // ne dépend pas de l'ordre, la somme change à l'arrondi du double près).
    double energie (const float* re, const float* im, int n, float* maximum) noexcept
    {
        double somme[4] = {};
        float plusGrand[4] = {};
        int k = 0;
        for (; k + 3 < n; k += 4)
            for (int j = 0; j < 4; ++j)
            {
                const auto a = (double) re[k + j], b = im != nullptr ? (double) im[k + j] : 0.0;
                somme[j] += a * a + b * b;
                plusGrand[j] = std::max (plusGrand[j], re[k + j]);
            }
        for (; k < n; ++k)
        {
            const auto a = (double) re[k], b = im != nullptr ? (double) im[k] : 0.0;
            somme[0] += a * a + b * b;
            plusGrand[0] = std::max (plusGrand[0], re[k]);
        }
        if (maximum != nullptr)
            *maximum = std::max (std::max (plusGrand[0], plusGrand[1]), std::max (plusGrand[2], plusGrand[3]));
        return (somme[0] + somme[1]) + (somme[2] + somme[3]);
    }

    // Ramène quatre phases dans −π..π, par la partie entière (un reste flottant coûte bien plus) :
    // la troncature, moins 1 sous zéro, exacte pour les phases du décaleur, loin de 2^31.
    __m128 replier (__m128 x) noexcept
    {
        const auto v = _mm_div_ps (_mm_add_ps (x, _mm_set1_ps (pi)), _mm_set1_ps (deuxPi));
        auto entier = _mm_cvtepi32_ps (_mm_cvttps_epi32 (v));
        entier = _mm_sub_ps (entier, _mm_and_ps (_mm_cmpgt_ps (entier, v), _mm_set1_ps (1.0f)));
        return _mm_sub_ps (x, _mm_mul_ps (_mm_set1_ps (deuxPi), entier));
    }

    // L'entier le plus proche, à mi-chemin loin de zéro (comme lround), quatre à la fois.
    __m128i arrondir (__m128 x) noexcept
    {
        const auto entier = _mm_cvttps_epi32 (x);
        const auto reste = _mm_sub_ps (x, _mm_cvtepi32_ps (entier));
        const auto haut = _mm_castps_si128 (_mm_cmpge_ps (reste, _mm_set1_ps (0.5f)));
        const auto bas = _mm_castps_si128 (_mm_cmple_ps (reste, _mm_set1_ps (-0.5f)));
        return _mm_add_epi32 (_mm_sub_epi32 (entier, haut), bas);   // un masque plein vaut −1
    }
}

void Decaleur::preparer (int ordre, double sampleRate)
{
    preparer (ordre, sampleRate, Transformee::Realisation::fftw);
}

void Decaleur::preparer (int ordre, double sampleRate, Transformee::Realisation realisation)
{
    fft.preparer (ordre, realisation);
    tailleTrame = fft.taille();
    pasPhase = deuxPi * (float) saut() / (float) tailleTrame;

    const auto n = (std::size_t) tailleTrame;
    fenetre.resize (n);
    for (std::size_t i = 0; i < n; ++i)
        fenetre[i] = (float) (0.5 - 0.5 * std::cos (2.0 * constantes::pi * (double) i / (double) n));
    signal.allouer (n);
    spectre.allouer (n + 2);
    couleur.assign (n / 2 + 1, 0.0f);
    // Par groupes de quatre pics.
    decalagesPics.assign (n / 2 + 4, 0);
    for (auto* tableau : { &rotationsPics, &sinusPics, &cosinusPics })
        tableau->assign (n / 2 + 4, 0.0f);

    mesurerGain();
    estimateur.preparer (ordre, sampleRate, realisation);
    voixRobot.preparer (tailleTrame, sampleRate);
    decisions.preparer (tailleTrame);
}

// Le gain de l'aller-retour de la paire de transformées et la somme des fenêtres au carré.
void Decaleur::mesurerGain()
{
    std::fill (signal.begin(), signal.end(), 0.0f);
    signal[3] = 1.0f;
    fft.avant (signal.data(), spectre.data());
    fft.inverse (spectre.data(), signal.data());
    const auto a = (double) signal[3];

    double somme = 0.0;
    for (auto w : fenetre)
        somme += (double) w * (double) w;

    const auto inverseAllerRetour = std::abs (a) > 1e-12 ? 1.0 / a : 1.0;
    gainOla = (float) (inverseAllerRetour / (somme / saut()));
}

// La trame la plus ancienne d'abord : l'anneau lu depuis p, fois la fenêtre. La transformée
// avant ne lit que ces N échantillons.
void Decaleur::fenetrer (const std::vector<float>& anneau, int p) noexcept
{
    const auto n = tailleTrame;
    auto* x = signal.data();
    const auto premier = n - p;
    for (int i = 0; i < premier; ++i)
        x[i] = anneau[(std::size_t) (p + i)] * fenetre[(std::size_t) i];
    for (int i = premier; i < n; ++i)
        x[i] = anneau[(std::size_t) (p + i - n)] * fenetre[(std::size_t) i];
}

void Decaleur::analyserPorteuse (const std::vector<float>& anneau, int p, float f0) noexcept
{
    fenetrer (anneau, p);
    fft.avant (signal.data(), spectre.data());
    voixRobot.analyser (spectre.data(), estimateur, f0);
}

// Le spectre de la trame et sa magnitude ; celui de la trame précédente est gardé pour la
// fréquence vraie des pics.
void Decaleur::analyser (CanalSpectral& canal) noexcept
{
    std::swap (canal.reelPrecedent, canal.reel);
    std::swap (canal.imaginairePrecedent, canal.imaginaire);
    const auto* x = spectre.data();
    for (int k = 0; k <= tailleTrame / 2; ++k)
    {
        const auto i = (std::size_t) k;
        const auto re = x[2 * k], im = x[2 * k + 1];
        canal.reel[i] = re;
        canal.imaginaire[i] = im;
        canal.magnitude[i] = std::sqrt (re * re + im * im);
    }
}

// Pour quatre pics (SSE2), de j à j + 3 ; au-delà du dernier, le premier du groupe est repris.
// La fréquence vraie f, en cases : l'avance de phase depuis la trame précédente, moins celle du
// centre de la case, repliée (une case nulle à la trame précédente avait une phase 0). Puis le
// décalage f β − f, son arrondi l, et la rotation θ de la région, lue à la destination q + l.
// Plusieurs canaux : l'avance est celle de la somme de leurs produits X · conj (X précédent),
// chacun pesant selon son énergie ; un retard ou une inversion entre canaux n'y change rien.
void Decaleur::preparerPics (CanalSpectral* const canaux[], int nombre, int j, int nbPics, float beta) noexcept
{
    const auto demi = tailleTrame / 2;
    int k[4];
    for (int v = 0; v < 4; ++v)
        k[v] = decisions.pics[(std::size_t) (j + v < nbPics ? j + v : j)];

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
    const auto f = _mm_add_ps (cases, _mm_div_ps (replier (_mm_sub_ps (avance, _mm_mul_ps (cases, pas))), pas));
    const auto decalage = _mm_sub_ps (_mm_mul_ps (f, _mm_set1_ps (beta)), f);
    const auto l = arrondir (decalage);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (decalagesPics.data() + j), l);

    // Une destination hors du spectre n'est pas lue (la région sera sautée).
    float rotation[4];
    for (int v = 0; v < 4; ++v)
    {
        const auto cible = k[v] + decalagesPics[(std::size_t) (j + v)];
        rotation[v] = cible >= 0 && cible <= demi ? decisions.rotationPrecedente[(std::size_t) cible] : 0.0f;
    }
    const auto theta = replier (_mm_add_ps (_mm_mul_ps (decalage, pas), _mm_loadu_ps (rotation)));
    __m128 sinus, cosinus;
    trigo::sinusCosinus (theta, sinus, cosinus);
    _mm_storeu_ps (rotationsPics.data() + j, theta);
    _mm_storeu_ps (sinusPics.data() + j, sinus);
    _mm_storeu_ps (cosinusPics.data() + j, cosinus);
}

// Strictement au-dessus des voisins du bas, au moins égal à ceux du haut : d'un sommet plat,
// la case la plus basse est le pic.
int Decaleur::trouverPics (const float* m, float maximum) noexcept
{
    auto* pics = decisions.pics.data();
    const auto seuil = maximum * seuilPicRelatif;
    auto nbPics = 0;
    const auto dernier = tailleTrame / 2 - 2;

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
            pics[nbPics++] = k + __builtin_ctz (masque);
            masque &= masque - 1;
        }
    }
    for (; k <= dernier; ++k)
        if (m[k] > seuil && m[k] > m[k - 1] && m[k] >= m[k + 1] && m[k] > m[k - 2] && m[k] >= m[k + 2])
            pics[nbPics++] = k;
    return nbPics;
}

void Decaleur::deplacerRegions (CanalSpectral* const canaux[], int nombre, int nbPics, float beta) noexcept
{
    const auto demi = tailleTrame / 2;
    const auto* pics = decisions.pics.data();
    auto* rotationCourante = decisions.rotationCourante.data();

    for (int j = 0; j < nbPics; j += 4)
        preparerPics (canaux, nombre, j, nbPics, beta);

    for (int j = 0; j < nbPics; ++j)
    {
        const auto q = pics[j];
        auto bas = j == 0 ? 0 : (pics[j - 1] + q) / 2 + 1;
        auto haut = j == nbPics - 1 ? demi : (q + pics[j + 1]) / 2;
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

        const auto debut = std::max (bas, -l), fin = std::min (haut, demi - l);
        const auto s = sinusPics[(std::size_t) j], c = cosinusPics[(std::size_t) j];
        if (nombre == 1)
            deplacerRegion (*canaux[0], debut, fin, l, s, c);
        else
            deplacerRegion (*canaux[0], *canaux[1], debut, fin, l, s, c);

        const auto theta = rotationsPics[(std::size_t) j];
        for (int k = debut; k <= fin; ++k)
            rotationCourante[k + l] = theta;
    }
}

// Magnitude blanchie puis recolorée, phase d'analyse tournée de θ : le produit complexe du spectre
// d'analyse par exp (iθ), mis à l'échelle de l'enveloppe lue à la destination.
void Decaleur::deplacerRegion (CanalSpectral& canal, int debut, int fin, int l, float s, float c) noexcept
{
    const auto* blanchiment = decisions.blanchiment.data();
    for (int k = debut; k <= fin; ++k)
    {
        const auto i = (std::size_t) k;
        const auto e = (std::size_t) (k + l);
        const auto gain = blanchiment[i] * couleur[e];
        const auto re = canal.reel[i], im = canal.imaginaire[i];
        canal.sortieReelle[e] += gain * (re * c - im * s);
        canal.sortieImaginaire[e] += gain * (re * s + im * c);
    }
}

// La même chose pour deux canaux. Une case qui ne peut garder son image prend celle de sa
// destination : son côté devient milieu × (côté / milieu) lu à la destination. G − Δ et D + Δ,
// Δ = ancien côté − nouveau, gardent le milieu.
void Decaleur::deplacerRegion (CanalSpectral& g, CanalSpectral& d, int debut, int fin, int l, float s, float c) noexcept
{
    const auto* blanchiment = decisions.blanchiment.data();
    const auto* cote = decisions.energieCote.data();
    const auto* milieu = decisions.energieMilieu.data();
    const auto* caseLue = decisions.caseLue.data();
    for (int k = debut; k <= fin; ++k)
    {
        const auto i = (std::size_t) k;
        const auto e = (std::size_t) (k + l);
        const auto gain = blanchiment[i] * couleur[e];
        auto gRe = g.reel[i], gIm = g.imaginaire[i], dRe = d.reel[i], dIm = d.imaginaire[i];

        // côté / milieu en i au-delà de quatre fois celui de la case lue, en énergies et sans
        // division ; une case lue sans milieu n'a pas d'image à donner.
        const auto lue = (std::size_t) caseLue[e];
        const auto tropLarge = cote[i] * milieu[lue] > coteAdmis * coteAdmis * cote[lue] * milieu[i];
        if (milieu[lue] > 0.0f && (tropLarge || gain > gainFiable))
        {
            const auto mRe = 0.5f * (gRe + dRe), mIm = 0.5f * (gIm + dIm);
            const auto lRe = 0.5f * (g.reel[lue] + d.reel[lue]), lIm = 0.5f * (g.imaginaire[lue] + d.imaginaire[lue]);
            const auto cRe = decisions.coteReel[lue], cIm = decisions.coteImaginaire[lue];
            const auto imageRe = (cRe * lRe + cIm * lIm) / milieu[lue];
            const auto imageIm = (cIm * lRe - cRe * lIm) / milieu[lue];
            const auto deltaRe = decisions.coteReel[i] - (mRe * imageRe - mIm * imageIm);
            const auto deltaIm = decisions.coteImaginaire[i] - (mRe * imageIm + mIm * imageRe);
            gRe -= deltaRe;
            gIm -= deltaIm;
            dRe += deltaRe;
            dIm += deltaIm;
        }
        g.sortieReelle[e] += gain * (gRe * c - gIm * s);
        g.sortieImaginaire[e] += gain * (gRe * s + gIm * c);
        d.sortieReelle[e] += gain * (dRe * c - dIm * s);
        d.sortieImaginaire[e] += gain * (dRe * s + dIm * c);
    }
}

// Couleur de chaque case de destination, exp (enveloppe lue en e / φ), et blanchiment de chaque
// case source, 1 / exp (enveloppe). Sans formant, les deux lisent la même enveloppe aux mêmes cases.
void Decaleur::colorer (float phi) noexcept
{
    const auto demi = tailleTrame / 2;
    const auto* enveloppe = decisions.enveloppe.data();
    auto* c = couleur.data();
    auto* b = decisions.blanchiment.data();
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

// La magnitude des canaux réunis, √ Σ (re² + im²), d'où se tirent les pics et l'enveloppe ;
// un canal seul donne la sienne. Deux canaux : aussi leur côté, et les énergies du côté et du milieu.
const float* Decaleur::analyserEnsemble (CanalSpectral* const canaux[], int nombre) noexcept
{
    if (nombre == 1)
        return canaux[0]->magnitude.data();
    const auto& g = *canaux[0];
    const auto& d = *canaux[1];
    auto* m = decisions.magnitudeLiee.data();
    for (int k = 0; k <= tailleTrame / 2; ++k)
    {
        const auto i = (std::size_t) k;
        const auto gRe = g.reel[i], gIm = g.imaginaire[i], dRe = d.reel[i], dIm = d.imaginaire[i];
        m[k] = std::sqrt ((gRe * gRe + gIm * gIm) + (dRe * dRe + dIm * dIm));

        const auto cRe = 0.5f * (gRe - dRe), cIm = 0.5f * (gIm - dIm);
        const auto mRe = 0.5f * (gRe + dRe), mIm = 0.5f * (gIm + dIm);
        decisions.coteReel[i] = cRe;
        decisions.coteImaginaire[i] = cIm;
        decisions.energieCote[i] = cRe * cRe + cIm * cIm;
        decisions.energieMilieu[i] = mRe * mRe + mIm * mIm;
    }
    return m;
}

// Pour chaque destination, la case de l'entrée où sa couleur est lue (e / φ, la plus proche) :
// l'image reste attachée à l'enveloppe. Refait seulement quand φ change.
void Decaleur::placerLectures (float phi) noexcept
{
    if (phi == decisions.phiLu)
        return;
    decisions.phiLu = phi;
    const auto demi = tailleTrame / 2;
    for (int e = 0; e <= demi; ++e)
        decisions.caseLue[(std::size_t) e] = phi == 1.0f ? e : std::min (demi, (int) ((float) e / phi + 0.5f));
}

void Decaleur::traiterCanal (CanalSpectral& canal, int p, float beta, float phi, float robot) noexcept
{
    CanalSpectral* const seul[] = { &canal };
    traiter (seul, 1, p, beta, phi, robot);
}

void Decaleur::traiter (CanalSpectral* const canaux[], int nombre, int p, float beta, float phi, float robot) noexcept
{
    const auto cases = tailleTrame / 2 + 1;

    for (int c = 0; c < nombre; ++c)
    {
        fenetrer (canaux[c]->anneauEntree, p);
        fft.avant (signal.data(), spectre.data());
        analyser (*canaux[c]);
    }
    const auto* magnitude = analyserEnsemble (canaux, nombre);

    estimateur.estimer (magnitude, decisions.enveloppe.data(), 0.0f);
    colorer (phi);
    if (nombre > 1)
        placerLectures (phi);

    for (int c = 0; c < nombre; ++c)
    {
        std::fill (canaux[c]->sortieReelle.begin(), canaux[c]->sortieReelle.end(), 0.0f);
        std::fill (canaux[c]->sortieImaginaire.begin(), canaux[c]->sortieImaginaire.end(), 0.0f);
    }
    std::fill (decisions.rotationCourante.begin(), decisions.rotationCourante.end(), 0.0f);

    auto M = 0.0f;
    const auto E = energie (magnitude, nullptr, cases, &M);

    deplacerRegions (canaux, nombre, trouverPics (magnitude, M), beta);
    std::swap (decisions.rotationPrecedente, decisions.rotationCourante);

    // Un seul gain pour tous les canaux : l'équilibre entre eux reste celui de l'entrée.
    auto S = 0.0;
    for (int c = 0; c < nombre; ++c)
        S += energie (canaux[c]->sortieReelle.data(), canaux[c]->sortieImaginaire.data(), cases, nullptr);
    const auto g = S > seuilEnergie && E > seuilEnergie
                     ? std::clamp ((float) std::sqrt (E / S), gainEnergieMin, gainEnergieMax)
                     : 1.0f;

    for (int c = 0; c < nombre; ++c)
    {
        // Le robot de chaque canal prend l'énergie du canal : un canal muet le reste.
        const auto energieCanal = nombre == 1 || robot <= seuilEtage
                                    ? E : energie (canaux[c]->magnitude.data(), nullptr, cases, nullptr);
        synthetiser (*canaux[c], p, g, energieCanal, robot);
    }
}

void Decaleur::synthetiser (CanalSpectral& canal, int p, float g, double energieCanal, float robot) noexcept
{
    const auto n = tailleTrame;
    auto* x = spectre.data();

    // L'inverse ne lit que les cases 0..N/2, toutes écrites ici.
    for (int k = 0; k <= n / 2; ++k)
    {
        x[2 * k] = g * canal.sortieReelle[(std::size_t) k];
        x[2 * k + 1] = g * canal.sortieImaginaire[(std::size_t) k];
    }
    if (robot > seuilEtage)
        voixRobot.melanger (x, couleur.data(), energieCanal, robot);

    auto* y = signal.data();
    fft.inverse (x, y);

    auto* sortie = canal.anneauSortie.data();
    const auto premier = n - p;
    for (int i = 0; i < premier; ++i)
        sortie[p + i] += y[i] * fenetre[(std::size_t) i] * gainOla;
    for (int i = premier; i < n; ++i)
        sortie[p + i - n] += y[i] * fenetre[(std::size_t) i] * gainOla;
}
