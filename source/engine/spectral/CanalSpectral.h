#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

// L'état spectral propre à un canal ; ce que les canaux décident ensemble est à part
// (DecisionsSpectrales). Tout est dimensionné en préparation.
// Les phases sont gardées sous forme de nombres complexes (le spectre de la trame et celui de la
// précédente) : l'écart de phase d'un pic se lit sur leur produit, et la rotation d'une région
// s'applique par multiplication, sans arc tangente ni cosinus par case.
struct CanalSpectral
{
    std::vector<float> anneauEntree;   // N : sortie de l'étage bande des N derniers échantillons
    std::vector<float> anneauSortie;   // N : accumulateur de l'addition-recouvrement

    std::vector<float> reelPrecedent, imaginairePrecedent, reel, imaginaire, magnitude,
                       sortieReelle, sortieImaginaire;   // N/2 + 1 chacun
    // Le continu de la trame, en valeur de case 0 : il n'a pas de hauteur, la trame le rend à sa
    // place. Déplacé avec la première région, il sortait en bourdon à la fréquence du décalage du
    // premier partiel (un décalage continu de l'entrée, ou celui qu'une voix porte tant qu'elle
    // sonne). La case 0 lissée sur deux trames : elle porte aussi la fuite d'un fondamental grave,
    // qui tourne d'une trame à l'autre et doit suivre la voix.
    float continu = 0.0f;
    bool continuLu = false;

    void preparer (int tailleTrame)    // alloue
    {
        const auto n = (std::size_t) tailleTrame;
        const auto cases = n / 2 + 1;
        anneauEntree.assign (n, 0.0f);
        anneauSortie.assign (n, 0.0f);
        for (auto* tableau : { &reelPrecedent, &imaginairePrecedent, &reel, &imaginaire, &magnitude,
                               &sortieReelle, &sortieImaginaire })
            tableau->assign (cases, 0.0f);
    }

    // Le spectre de la trame (cases entrelacées) et sa magnitude, son continu mis à part ; celui de
    // la trame précédente est gardé pour la fréquence vraie des pics.
    void recevoir (const float* spectre) noexcept
    {
        std::swap (reelPrecedent, reel);
        std::swap (imaginairePrecedent, imaginaire);
        for (std::size_t k = 0; k < reel.size(); ++k)
        {
            const auto re = spectre[2 * k], im = spectre[2 * k + 1];
            reel[k] = re;
            imaginaire[k] = im;
            magnitude[k] = std::sqrt (re * re + im * im);
        }
        continu = continuLu ? continu + 0.5f * (spectre[0] - continu) : spectre[0];
        continuLu = true;
        for (std::size_t k = 0; k < 2; ++k)
        {
            reel[k] -= partDuContinu (k);
            magnitude[k] = std::sqrt (reel[k] * reel[k] + imaginaire[k] * imaginaire[k]);
        }
    }

    // Ce que le continu c de la trame met dans la case k (réelle) : sous la fenêtre de Hann
    // périodique, une constante a X0 = c N/2, X1 = −c N/4 et rien au-delà.
    float partDuContinu (std::size_t k) const noexcept
    {
        return k == 0 ? continu : k == 1 ? -0.5f * continu : 0.0f;
    }

private:
    // Tout ce que les trames écrivent.
    template <typename Canal>
    static auto tableauxDesTrames (Canal& c) noexcept
    {
        return std::array { &c.anneauSortie, &c.reelPrecedent, &c.imaginairePrecedent, &c.reel, &c.imaginaire,
                            &c.magnitude, &c.sortieReelle, &c.sortieImaginaire };
    }

public:
    // Tout à zéro sans rien allouer.
    void effacer() noexcept
    {
        std::fill (anneauEntree.begin(), anneauEntree.end(), 0.0f);
        oublierTrames();
    }

    // Ni trame en cours d'addition, ni spectre précédent ; l'anneau d'entrée, que le contournement
    // lit, reste tel quel.
    void oublierTrames() noexcept
    {
        for (auto* tableau : tableauxDesTrames (*this))
            std::fill (tableau->begin(), tableau->end(), 0.0f);
        continu = 0.0f;
        continuLu = false;
    }

    // Tout l'état des trames d'un canal de même taille, sans rien allouer ; l'anneau d'entrée reste.
    void copierTrames (const CanalSpectral& source) noexcept
    {
        const auto ici = tableauxDesTrames (*this);
        const auto la = tableauxDesTrames (source);
        for (std::size_t t = 0; t < ici.size(); ++t)
            std::copy (la[t]->begin(), la[t]->end(), ici[t]->begin());
        continu = source.continu;
        continuLu = source.continuLu;
    }
};
