#include "MiseEnPage.h"

#include "shell/Parametres.h"
#include "shell/Personnages.h"

#include <algorithm>
#include <iterator>

namespace
{
    constexpr int marge = 16;
    constexpr int pilulesParRangee = 6;

    // La rangée du séquenceur, de gauche à droite : la largeur de chaque contrôle, puis l'écart qui le suit.
    constexpr std::pair<int, int> placesRangee[] = { { 128, 14 }, { 230, 10 }, { 96, 0 } };

    // Les interrupteurs et les choix du panneau du séquenceur : ceux de la rangée.
    constexpr bool dansLaRangee (const DescriptionParametre& d) noexcept
    {
        return d.panneau == Panneau::sequence && (d.genre == Genre::interrupteur || d.genre == Genre::choix);
    }

    constexpr int nombreDansLaRangee() noexcept
    {
        int n = 0;
        for (const auto& d : tableParametres())
            n += dansLaRangee (d) ? 1 : 0;
        return n;
    }
    static_assert (nombreDansLaRangee() == (int) std::size (placesRangee), "une place par contrôle de la rangée");

    // Ce qu'un écart prend au reste, jamais plus que ce qui reste.
    int prendre (int& reste, int voulu)
    {
        const auto pris = std::min (reste, voulu);
        reste -= pris;
        return pris;
    }
}

juce::Rectangle<int> MiseEnPage::controle (std::string_view id) const
{
    const auto c = std::find_if (controles.begin(), controles.end(), [id] (const auto& paire) { return id == paire.first; });
    return c != controles.end() ? c->second : juce::Rectangle<int>();
}

MiseEnPage mettreEnPage (int W, int H)
{
    MiseEnPage z;
    const auto Wi = std::max (0, W - 2 * marge);
    const auto Hi = std::max (0, H - 2 * marge);
    auto R = Hi;
    auto T = 0;

    const auto hEntete = prendre (R, 38);
    z.entete = { marge, marge, Wi, hEntete };
    T += hEntete;
    T += prendre (R, 8);

    const auto b = prendre (R, 15);
    const auto B = Hi > 0 ? H - marge : marge;
    z.bandeBas = { marge, B - b, Wi, b };
    prendre (R, 8);

    const auto a = prendre (R, 84);
    z.personnages = { marge, marge + T, Wi, a };

    const auto pw = std::max (0, Wi - 40) / pilulesParRangee;
    for (int i = 0; i < nombrePersonnages; ++i)
        z.pilules.emplace_back (marge + (i % pilulesParRangee) * (pw + 8), T + 38 + 34 * (i / pilulesParRangee), pw, 28);

    const auto g1 = prendre (R, 12);
    const auto yPanneaux = marge + T + a + g1;
    const auto p = prendre (R, 146);

    const auto u = std::max (0, Wi - 68) / 12;
    const auto v = std::min (4 * u + 16, Wi);
    z.voix = { marge, yPanneaux, v, p };
    auto S = Wi - v;
    const auto g2 = prendre (S, 10);
    const auto t = std::min (5 * u + 16, S);
    z.texture = { marge + v + g2, yPanneaux, t, p };
    S -= t;
    const auto g3 = prendre (S, 10);
    z.sequence = { z.texture.getRight() + g3, yPanneaux, S, p };

    // Les boutons d'un panneau se suivent sans écart, dans l'ordre de ses rangs.
    const auto placerBoutons = [&z, u, p] (juce::Rectangle<int> zone, Panneau panneau)
    {
        auto x = zone.getX() + 8;
        auto reste = std::max (0, zone.getWidth() - 16);
        for (const auto* d : parametresDuPanneau (panneau))
        {
            if (d->genre != Genre::continu && d->genre != Genre::entier)
                continue;
            const auto w = std::min (reste, u);
            z.controles.emplace_back (d->id, juce::Rectangle<int> (x, zone.getY() + 22, w, std::max (0, p - 28)));
            x += w;
            reste -= w;
        }
    };
    placerBoutons (z.voix, Panneau::voix);
    placerBoutons (z.texture, Panneau::texture);
    placerBoutons (z.sequence, Panneau::sequence);

    const auto g4 = prendre (R, 12);
    z.sectionSequenceur = { marge, yPanneaux + p + g4, Wi, R };

    const auto L = std::max (0, Wi - 24);
    const auto K = std::max (0, z.sectionSequenceur.getHeight() - 20);
    const auto Y = z.sectionSequenceur.getY() + 10;
    const auto X = marge + 12;

    const auto c = std::min (L, 88);
    z.colonneDroite = { X + L - c, Y, c, K };
    // La colonne de droite partagée également entre les boutons du pied, de haut en bas.
    const auto pied = parametresDuPanneau (Panneau::pied);
    for (size_t i = 0; i < pied.size(); ++i)
    {
        const auto haut = K * (int) i / (int) pied.size(), bas = K * (int) (i + 1) / (int) pied.size();
        z.controles.emplace_back (pied[i]->id, juce::Rectangle<int> (z.colonneDroite.getX(), Y + haut, c, bas - haut));
    }

    auto Lg = L - c;
    prendre (Lg, 10);
    const auto r = std::min (K, 30);
    z.rangeeSequenceur = { X, Y, Lg, r };

    auto resteRangee = Lg;
    auto x = X;
    auto place = std::begin (placesRangee);
    for (const auto* d : parametresDuPanneau (Panneau::sequence))
    {
        if (! dansLaRangee (*d))
            continue;
        const auto w = prendre (resteRangee, place->first);
        z.controles.emplace_back (d->id, juce::Rectangle<int> (x, Y, w, r));
        x += w + prendre (resteRangee, place->second);
        ++place;
    }

    const auto vGrille = std::min (K - r, 10);
    z.grille = { X, Y + r + vGrille, Lg, K - r - vGrille };
    return z;
}
