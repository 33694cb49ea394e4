#include "Porteuse.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float niveau = 0.3f;
}

void Porteuse::preparer (int tailleTrame, double sr)
{
    echantillons.resize ((std::size_t) tailleTrame);
    sampleRate = sr;
    notePas = HUGE_VAL;   // le pas est à refaire à la nouvelle fréquence
    reinitialiser();
}

void Porteuse::reinitialiser() noexcept
{
    std::fill (echantillons.begin(), echantillons.end(), 0.0f);
    phase = 0.0;
}

double Porteuse::frequence (double note) noexcept
{
    return 440.0 * std::exp2 ((note - 69.0) / 12.0);
}

// La note ne change qu'aux pas du séquenceur : l'exponentielle n'est refaite qu'alors.
double Porteuse::pas (double note) noexcept
{
    if (note != notePas)
    {
        notePas = note;
        valeurPas = frequence (note) / sampleRate;
    }
    return valeurPas;
}

void Porteuse::relancer (double note, int position) noexcept
{
    const auto t = pas (note);
    const auto n = (int) echantillons.size();
    phase -= (double) (n - 1) * t;
    phase -= std::floor (phase);
    for (int i = 1; i < n; ++i)
        ecrire (t, (position + i) % n);
}

void Porteuse::echantillon (double note, int position) noexcept
{
    ecrire (pas (note), position);
}

// Dent de scie corrigée par polyBLEP autour de la discontinuité, pour limiter le repliement.
void Porteuse::ecrire (double t, int index) noexcept
{
    phase += t;
    if (phase >= 1.0)
        phase -= 1.0;

    auto s = 2.0 * phase - 1.0;
    if (phase < t)
    {
        const auto v = phase / t;
        s -= 2.0 * v - v * v - 1.0;
    }
    else if (phase > 1.0 - t)
    {
        const auto v = (phase - 1.0) / t;
        s -= v * v + 2.0 * v + 1.0;
    }
    echantillons[(std::size_t) index] = niveau * (float) s;
}
