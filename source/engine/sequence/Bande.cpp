#include "Bande.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double secondesDeLigne = 4.0;
    constexpr double dureeFondu = 0.006;
    constexpr double exposant = 1.6;
    constexpr int margeLecture = 8;   // la lecture ne rattrape jamais l'écriture par l'arrière

    int puissanceDeDeuxAuMoins (int n) noexcept
    {
        auto p = 1;
        while (p < n)
            p <<= 1;
        return p;
    }
}

void Bande::preparer (double sampleRate, int numChannels)
{
    longueur = puissanceDeDeuxAuMoins ((int) (secondesDeLigne * sampleRate));
    masque = longueur - 1;
    lignes.assign ((std::size_t) numChannels, std::vector<float> ((std::size_t) longueur));
    pasDeFondu = (float) (1.0 / (dureeFondu * sampleRate));
    reinitialiser();
}

void Bande::reinitialiser() noexcept
{
    for (auto& ligne : lignes)
        std::fill (ligne.begin(), ligne.end(), 0.0f);
    ecriture = 0;
    lag = lagAncien = 0.0;
    fondu = 0.0f;
    pasBande = -1;
}

void Bande::revenir (int pasSuivant) noexcept
{
    lagAncien = lag;
    fondu = lag > 0.5 ? 1.0f : 0.0f;
    lag = 0.0;
    pasBande = pasSuivant;
}

void Bande::mettreAJour (const EtatPas& pas) noexcept
{
    if (pas.tape == tapeStop || pas.tape == tapeStart)
    {
        if (pas.index != pasBande)
            revenir (pas.index);

        const auto vitesse = pas.tape == tapeStop ? std::pow (1.0 - pas.position, exposant)
                                                  : std::pow (pas.position, exposant);
        lag = std::min ((double) (longueur - margeLecture), lag + 1.0 - vitesse);
    }
    else if (pasBande != -1 || lag > 0.0)
    {
        revenir (-1);
    }
}

float Bande::lireA (const std::vector<float>& ligne, double retardLu) const noexcept
{
    if (retardLu <= 0.0)
        return ligne[(std::size_t) ecriture];

    const auto r = ecriture - retardLu;
    const auto i0 = (int) std::floor (r);
    const auto f = (float) (r - i0);
    const auto a = ligne[(std::size_t) ((i0 - 1) & masque)];
    const auto b = ligne[(std::size_t) (i0 & masque)];
    const auto c = ligne[(std::size_t) ((i0 + 1) & masque)];
    // Sous un échantillon de retard, i0 + 2 n'est pas encore écrit : la ligne y garde
    // la voix d'il y a quatre secondes. On prolonge par le plus récent.
    const auto d = retardLu > 1.0 ? ligne[(std::size_t) ((i0 + 2) & masque)] : c;

    return ((((b - c) * 1.5f + (d - a) * 0.5f) * f + (a - 2.5f * b + 2.0f * c - 0.5f * d)) * f
            + (c - a) * 0.5f) * f + b;
}

float Bande::lire (int canal, float x) noexcept
{
    auto& ligne = lignes[(std::size_t) canal];
    ligne[(std::size_t) ecriture] = x;

    const auto y = lireA (ligne, lag);
    if (fondu > 0.0f)
        return (1.0f - fondu) * y + fondu * lireA (ligne, lagAncien);
    return y;
}

void Bande::traiter (const EtatPas& pas, const float* entree, float* sortie, int numChannels) noexcept
{
    mettreAJour (pas);
    for (int c = 0; c < numChannels; ++c)
        sortie[c] = lire (c, entree[c]);
    fondu = std::max (0.0f, fondu - pasDeFondu);
    ecriture = (ecriture + 1) & masque;
}
