#include "DetecteurAttaques.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Sous −90 dBFS efficaces de dérivée, le saut est du silence : pas d'attaque dans un souffle.
    constexpr double silenceParEchantillon = 1e-9;
    // Une attaque monte de 12 dB au-dessus de la moyenne des quatre sauts d'avant ; à 50 dB sous
    // le plus fort saut récent, rien n'en est une (la queue d'une phrase, un bruit de fond).
    constexpr double montee = 15.848931924611135;
    constexpr double plancher = 1e-5;
}

void DetecteurAttaques::preparer (int n, double sampleRate)
{
    tailleTrame = n;
    saut = n / 8;
    // 10^(−2 saut / sr), 20 dB par seconde, par sa série (|x| < 0,03) plutôt que par pow : les mêmes
    // octets quelle que soit la bibliothèque C.
    const auto x = -2.0 * 2.302585092994046 * saut / sampleRate;
    auto terme = 1.0;
    declin = 1.0;
    for (int ordre = 1; ordre < 12; ++ordre)
    {
        terme *= x / ordre;
        declin += terme;
    }
    oublier();
}

void DetecteurAttaques::oublier() noexcept
{
    passe.fill (0.0);
    rang = 0;
    niveau = 0.0;
}

int DetecteurAttaques::examiner (const CanalSpectral* const canaux[], int nombre, int p) noexcept
{
    // Le dernier saut est d'un seul tenant dans l'anneau : p est un multiple du saut. Quatre
    // sommes partielles : une seule chaîne d'additions bridait la boucle.
    const auto n = tailleTrame;
    const auto debut = (p + n - saut) % n;
    float sommes[4] = {};
    for (int c = 0; c < nombre; ++c)
    {
        const auto* anneau = canaux[c]->anneauEntree.data();
        const auto* x = anneau + debut;
        const auto d0 = x[0] - anneau[(debut + n - 1) % n];
        sommes[0] += d0 * d0;
        int i = 1;
        for (; i + 3 < saut; i += 4)
            for (int j = 0; j < 4; ++j)
            {
                const auto d = x[i + j] - x[i + j - 1];
                sommes[j] += d * d;
            }
        for (; i < saut; ++i)
        {
            const auto d = x[i] - x[i - 1];
            sommes[1] += d * d;
        }
    }
    const auto energie = (double) ((sommes[0] + sommes[1]) + (sommes[2] + sommes[3]));

    const auto reference = (passe[0] + passe[1] + passe[2] + passe[3]) * 0.25;
    const auto attaque = energie > montee * std::max (reference, niveau * plancher)
                      && energie > silenceParEchantillon * saut * nombre;
    passe[(std::size_t) rang] = energie;
    rang = (rang + 1) & 3;
    niveau = std::max (energie, niveau * declin);
    if (! attaque)
        return -1;

    // La place de l'attaque : le plus grand saut de la dérivée.
    auto plusGrand = 0.0f;
    auto place = n - saut;
    for (int c = 0; c < nombre; ++c)
    {
        const auto* x = canaux[c]->anneauEntree.data() + debut;
        for (int i = 1; i < saut; ++i)
            if (std::abs (x[i] - x[i - 1]) > plusGrand)
            {
                plusGrand = std::abs (x[i] - x[i - 1]);
                place = n - saut + i;
            }
    }
    return place;
}
