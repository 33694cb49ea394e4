#include "Decaleur.h"

#include "ExpLog.h"
#include "Lissage.h"
#include "Trigo.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float deuxPi = juce::MathConstants<float>::twoPi;
    constexpr float seuilPicRelatif = 1e-4f;   // 80 dB sous la case la plus forte
    constexpr double seuilEnergie = 1e-20;
    constexpr float gainEnergieMin = 0.25f, gainEnergieMax = 4.0f;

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

    // Ramène une phase dans −π..π (par la partie entière : un reste flottant coûte bien plus).
    float replier (float x) noexcept
    {
        return x - deuxPi * std::floor ((x + pi) / deuxPi);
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
        fenetre[i] = (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) n));
    signal.allouer (n);
    spectre.allouer (n + 2);
    couleur.assign (n / 2 + 1, 0.0f);

    mesurerGain();
    estimateur.preparer (ordre, sampleRate, realisation);
    voixRobot.preparer (tailleTrame, sampleRate);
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

// La fréquence vraie d'une case, en cases : l'avance de phase depuis la trame précédente, moins
// celle du centre de la case, repliée. Une case nulle à la trame précédente avait une phase 0.
float Decaleur::frequenceVraie (const CanalSpectral& canal, int k) const noexcept
{
    const auto i = (std::size_t) k;
    const auto re = canal.reel[i], im = canal.imaginaire[i];
    const auto rp = canal.reelPrecedent[i], ip = canal.imaginairePrecedent[i];
    const auto avance = rp == 0.0f && ip == 0.0f ? trigo::arcTangente2 (im, re)
                                                 : trigo::arcTangente2 (im * rp - re * ip, re * rp + im * ip);
    return (float) k + replier (avance - (float) k * pasPhase) / pasPhase;
}

// Strictement au-dessus des voisins du bas, au moins égal à ceux du haut : d'un sommet plat,
// la case la plus basse est le pic.
int Decaleur::trouverPics (CanalSpectral& canal, float maximum) const noexcept
{
    const auto* m = canal.magnitude.data();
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
            canal.pics[(std::size_t) nbPics++] = k + __builtin_ctz (masque);
            masque &= masque - 1;
        }
    }
    for (; k <= dernier; ++k)
        if (m[k] > seuil && m[k] > m[k - 1] && m[k] >= m[k + 1] && m[k] > m[k - 2] && m[k] >= m[k + 2])
            canal.pics[(std::size_t) nbPics++] = k;
    return nbPics;
}

void Decaleur::deplacerRegions (CanalSpectral& canal, int nbPics, float beta) noexcept
{
    const auto demi = tailleTrame / 2;
    const auto* pics = canal.pics.data();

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

        const auto f = frequenceVraie (canal, q);
        const auto decalage = f * beta - f;
        const auto l = (int) std::lround (decalage);
        const auto cible = q + l;
        if (cible < 0 || cible > demi)
            continue;

        // Magnitude blanchie puis recolorée, phase d'analyse tournée de θ : le produit complexe
        // du spectre d'analyse par exp (iθ), mis à l'échelle de l'enveloppe lue à la destination.
        const auto theta = replier (decalage * pasPhase + canal.rotationPrecedente[(std::size_t) cible]);
        float s, c;
        trigo::sinusCosinus (theta, s, c);
        for (int k = std::max (bas, -l); k <= std::min (haut, demi - l); ++k)
        {
            const auto i = (std::size_t) k;
            const auto e = (std::size_t) (k + l);
            const auto gain = canal.blanchiment[i] * couleur[e];
            const auto re = canal.reel[i], im = canal.imaginaire[i];
            canal.sortieReelle[e] += gain * (re * c - im * s);
            canal.sortieImaginaire[e] += gain * (re * s + im * c);
            canal.rotationCourante[e] = theta;
        }
    }
}

// Couleur de chaque case de destination, exp (enveloppe lue en e / φ), et blanchiment de chaque
// case source, 1 / exp (enveloppe). Sans formant, les deux lisent la même enveloppe aux mêmes cases.
void Decaleur::colorer (CanalSpectral& canal, float phi) noexcept
{
    const auto demi = tailleTrame / 2;
    const auto* enveloppe = canal.enveloppe.data();
    auto* c = couleur.data();
    auto* b = canal.blanchiment.data();
    if (phi == 1.0f)
    {
        for (int k = 0; k <= demi; ++k)
        {
            c[k] = explog::exponentielle (enveloppe[k]);
            b[k] = 1.0f / c[k];
        }
        return;
    }
    // La lecture interpolée d'abord, les exponentielles ensuite : cette passe-là se vectorise.
    for (int k = 0; k <= demi; ++k)
        c[k] = lireEnveloppe (enveloppe, demi, (float) k / phi);
    for (int k = 0; k <= demi; ++k)
    {
        c[k] = explog::exponentielle (c[k]);
        b[k] = 1.0f / explog::exponentielle (enveloppe[k]);
    }
}

void Decaleur::traiterCanal (CanalSpectral& canal, int p, float beta, float phi, float robot) noexcept
{
    const auto n = tailleTrame;
    const auto cases = n / 2 + 1;
    auto* x = spectre.data();

    fenetrer (canal.anneauEntree, p);
    fft.avant (signal.data(), x);
    analyser (canal);

    estimateur.estimer (canal.magnitude.data(), canal.enveloppe.data(), 0.0f);
    colorer (canal, phi);

    std::fill (canal.sortieReelle.begin(), canal.sortieReelle.end(), 0.0f);
    std::fill (canal.sortieImaginaire.begin(), canal.sortieImaginaire.end(), 0.0f);
    std::fill (canal.rotationCourante.begin(), canal.rotationCourante.end(), 0.0f);

    auto M = 0.0f;
    const auto E = energie (canal.magnitude.data(), nullptr, cases, &M);

    deplacerRegions (canal, trouverPics (canal, M), beta);
    std::swap (canal.rotationPrecedente, canal.rotationCourante);

    const auto S = energie (canal.sortieReelle.data(), canal.sortieImaginaire.data(), cases, nullptr);
    const auto g = S > seuilEnergie && E > seuilEnergie
                     ? std::clamp ((float) std::sqrt (E / S), gainEnergieMin, gainEnergieMax)
                     : 1.0f;

    // L'inverse ne lit que les cases 0..N/2, toutes écrites ici.
    for (int k = 0; k < cases; ++k)
    {
        x[2 * k] = g * canal.sortieReelle[(std::size_t) k];
        x[2 * k + 1] = g * canal.sortieImaginaire[(std::size_t) k];
    }
    if (robot > seuilEtage)
        voixRobot.melanger (x, couleur.data(), E, robot);

    auto* y = signal.data();
    fft.inverse (x, y);

    auto* sortie = canal.anneauSortie.data();
    const auto premier = n - p;
    for (int i = 0; i < premier; ++i)
        sortie[p + i] += y[i] * fenetre[(std::size_t) i] * gainOla;
    for (int i = premier; i < n; ++i)
        sortie[p + i - n] += y[i] * fenetre[(std::size_t) i] * gainOla;
}
