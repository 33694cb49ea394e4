#include "TexteMotif.h"

#include <algorithm>
#include <cstdio>
#include <limits>

std::string motifEnTexte (const Motif& motif)
{
    std::string texte;
    char pas[48];
    for (int k = 0; k < nombrePas; ++k)
    {
        const auto& p = motif[(size_t) k];
        std::snprintf (pas, sizeof (pas), "%s%d,%d,%d", k == 0 ? "" : ";", p.actif ? 1 : 0, (int) p.note, (int) p.tape);
        texte += pas;
    }
    return texte;
}

namespace
{
    bool estBlanc (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    // Lit un entier comme « %d » (blancs, signe, chiffres) mais sature au lieu de déborder.
    bool lireEntier (const std::string& texte, size_t& i, size_t fin, long long& valeur)
    {
        while (i < fin && estBlanc (texte[i]))
            ++i;

        bool negatif = false;
        if (i < fin && (texte[i] == '+' || texte[i] == '-'))
            negatif = texte[i++] == '-';

        if (i >= fin || texte[i] < '0' || texte[i] > '9')
            return false;

        constexpr long long plafond = std::numeric_limits<int>::max() + 1LL;
        long long n = 0;
        for (; i < fin && texte[i] >= '0' && texte[i] <= '9'; ++i)
            n = std::min (plafond, n * 10 + (texte[i] - '0'));

        valeur = negatif ? -n : n;
        return true;
    }

    bool lirePas (const std::string& texte, size_t debut, size_t fin, Pas& pas)
    {
        long long valeurs[3] {};
        auto i = debut;
        for (int v = 0; v < 3; ++v)
        {
            if (v > 0)
            {
                if (i >= fin || texte[i] != ',')
                    return false;
                ++i;
            }
            if (! lireEntier (texte, i, fin, valeurs[v]))
                return false;
        }

        pas = { valeurs[0] != 0, bornerNote (valeurs[1]), bornerTape (valeurs[2]) };
        return true;
    }
}

bool texteEnMotif (const std::string& texte, Motif& sortie)
{
    Motif travail {};
    size_t p = 0;

    for (int k = 0; k < nombrePas; ++k)
    {
        if (p >= texte.size())
            return false;

        auto fin = texte.find (';', p);
        if (fin == std::string::npos)
            fin = texte.size();

        if (! lirePas (texte, p, fin, travail[(size_t) k]))
            return false;

        p = fin + 1;
    }

    sortie = travail;
    return true;
}
