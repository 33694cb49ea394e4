#include "Attaques.h"
#include "Hote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

// Une voyelle tenue transposée reste harmonique : ce qui sort tombe sur la grille des harmoniques
// de sortie, à toute hauteur et tout fondamental de la voix.
namespace
{
    constexpr double frequence = attaques::frequence;
    constexpr int mesure = 1 << 16;              // 1,37 s : la grille de 20 Hz (80 Hz à −24) se résout
    constexpr int debut = (int) frequence / 2;   // le début de la voyelle passé

    const std::vector<float>& voyelle (double f0)
    {
        static std::map<double, std::vector<float>> cache;
        auto& v = cache[f0];
        if (v.empty())
            v = attaques::voyelle ({ f0 }, debut + mesure + 4096, 0.5);
        return v;
    }

    attaques::Proprete transposer (double f0, double pitch)
    {
        MoteurVoix moteur;
        moteur.preparer (frequence, 1);
        Reglages r;
        r.pitch = (float) pitch;
        Hote hote;
        hote.sampleRate = frequence;
        auto entree = voyelle (f0);
        entree.resize (entree.size() + (size_t) moteur.latence(), 0.0f);
        const auto y = hote.passer (moteur, { entree }, r)[0];
        return attaques::proprete (y, debut + moteur.latence(), mesure, f0 * std::exp2 (pitch / 12.0));
    }
}

// Sur une grille de fondamentaux et de hauteurs : l'énergie hors de la grille reste 20 dB sous le
// total, et aucun partiel hors grille ne vient à 20 dB du plus fort harmonique. Avant, 220 Hz à
// −24 portait un partiel à 682,5 Hz à 2 dB du plus fort (l'harmonique 12 avec l'avance de phase
// du 13e), 100 Hz à −23 un peigne inharmonique à 1,5 dB, 400 Hz à +17 des sous-harmoniques à 9 dB.
// La médiane des cas mesure vers −43 dB, le pire vers −27 dB : la marge est de 7 dB.
TEST (Proprete, VoyelleTenueSurLaGrilleDesHarmoniques)
{
    for (const auto f0 : { 80.0, 100.0, 150.0, 220.0, 300.0, 400.0 })
        for (const auto pitch : { -24, -23, -22, -19, -17, -12, -7, -5, -1, 1, 5, 7, 12, 14, 17, 23, 24 })
        {
            const auto p = transposer (f0, pitch);
            EXPECT_LE (p.horsGrilleDb, -20.0) << f0 << " Hz, pitch " << pitch;
            EXPECT_LE (p.partielHorsGrilleDb, -20.0) << f0 << " Hz, pitch " << pitch << " : " << p.frequencePartiel << " Hz";
        }
}

// Le cas signalé : à −24, 220 Hz devient 55 Hz, et rien ne sort à 682,5 Hz (12,41 fois 55).
TEST (Proprete, DeuxOctavesSousLaVoyelleA220Hz)
{
    const auto p = transposer (220.0, -24.0);
    EXPECT_LE (p.partielHorsGrilleDb, -30.0) << p.frequencePartiel << " Hz";
    EXPECT_LE (p.horsGrilleDb, -30.0);
}
