#pragma once

#include <cmath>

// Oscillateur sinusoïdal par rotation d'un phaseur complexe, en double : quatre produits par
// échantillon au lieu d'un sinus. Le module est ramené à 1 à chaque pas (un pas de Newton), si
// bien que l'erreur d'arrondi ne grossit pas : voir test_phaseur.cpp.
class Phaseur
{
public:
    // Ne recalcule le pas que si la vitesse change (une fois par bloc au plus dans le moteur).
    void regler (double radiansParEchantillon) noexcept
    {
        if (radiansParEchantillon == vitesse)
            return;
        vitesse = radiansParEchantillon;
        pasRe = std::cos (vitesse);
        pasIm = std::sin (vitesse);
    }

    // Phase 0 : le premier avancer() rend sin (vitesse).
    void remettre() noexcept
    {
        re = 1.0;
        im = 0.0;
    }

    // Tourne d'un pas et rend le sinus de la nouvelle phase.
    double avancer() noexcept
    {
        const auto r = re * pasRe - im * pasIm;
        const auto i = re * pasIm + im * pasRe;
        const auto correction = 1.5 - 0.5 * (r * r + i * i);
        re = r * correction;
        im = i * correction;
        return im;
    }

private:
    double vitesse = 0.0;
    double pasRe = 1.0, pasIm = 0.0;
    double re = 1.0, im = 0.0;
};
