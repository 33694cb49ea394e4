#include "Compensation.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float seuilAvant = 2e-6f, seuilApres = 2e-7f;
    constexpr float gainMin = 0.25f, gainMax = 2.0f;
    constexpr float plafond = 2.0f;   // +3 dB en puissance

    float coefficient (double secondes, double sampleRate) noexcept
    {
        return (float) (1.0 - std::exp (-1.0 / (secondes * sampleRate)));
    }

    void suivre (float& enveloppe, float puissance, float attaque, float relache) noexcept
    {
        enveloppe += (puissance - enveloppe) * (puissance > enveloppe ? attaque : relache);
    }
}

void Compensation::preparer (double sampleRate) noexcept
{
    a300 = coefficient (0.3, sampleRate);
    attaque = coefficient (0.005, sampleRate);
    relache = coefficient (0.15, sampleRate);
    pasGain = (float) (2.5 / sampleRate);
    reinitialiser();
}

void Compensation::reinitialiser() noexcept
{
    lentAvant = lentApres = rapideAvant = rapideApres = 0.0f;
    gainA = 1.0f;
}

void Compensation::mettreAJour (double puissanceAvant, double puissanceApres, float poids) noexcept
{
    if (poids <= 0.0f)
        return;

    const auto avant = (float) puissanceAvant, apres = (float) puissanceApres;
    lentAvant += (avant - lentAvant) * a300;
    lentApres += (apres - lentApres) * a300;
    if (lentAvant > seuilAvant && lentApres > seuilApres)
    {
        const auto cible = std::clamp (std::sqrt (lentAvant / lentApres), gainMin, gainMax);
        gainA += (cible - gainA) * pasGain;
    }

    suivre (rapideAvant, avant, attaque, relache);
    suivre (rapideApres, apres, attaque, relache);
    if (rapideAvant > seuilAvant && gainA * gainA * rapideApres > plafond * rapideAvant)
        gainA = std::sqrt (plafond * rapideAvant / rapideApres);
}
