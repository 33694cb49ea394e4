#include "Analyse.h"
#include "Attaques.h"
#include "Hote.h"
#include "engine/maths/Pi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Un continu n'a pas de hauteur : transposée ou reformée, la voix le garde à 0 Hz (sa moyenne à
// 3 % près ; mesuré : 1,1 % au plus, à −7, où le bas du lobe du fondamental descend sur lui), qu'il
// soit un décalage fixe de l'entrée ou qu'il suive la voix (une source asymétrique, ici à 4 Hz), et
// presque rien ne sort entre lui et le nouveau fondamental : 60 dB sous celui-ci pour un décalage
// fixe (mesuré : 72 dB au moins), 30 dB pour celui qui suit la voix (38 dB à +7 : sa pente dans
// une trame part avec la voix). Avant, il partait avec la première région : à +7, celui d'un « a »
// à 150 Hz sortait vers 75 Hz, 10,5 dB sous le fondamental ; à −7 et +12, il disparaissait.
TEST (Continu, ResteEnPlace)
{
    constexpr double fs = attaques::frequence, f0 = 150.0, continu = 0.01;
    constexpr int debut = 48000, longueur = 48000;   // une seconde entière de 4 Hz, la voix posée
    struct Cas { float pitch, formant; };
    for (const auto suitLaVoix : { false, true })
        for (const auto& c : { Cas { 7.0f, 0.0f }, Cas { -7.0f, 0.0f }, Cas { 12.0f, 0.0f }, Cas { 0.0f, 4.0f } })
        {
            MoteurVoix moteur;
            moteur.preparer (fs, 1);
            const auto n = moteur.latence();
            auto x = attaques::voyelle ({ f0 }, debut + longueur + 32768 + n, 0.5);
            for (size_t t = 0; t < x.size(); ++t)
                x[t] += (float) (continu * (suitLaVoix ? 0.5 - 0.5 * std::cos (constantes::deuxPi * 4.0 * (double) t / fs) : 1.0));
            Reglages r;
            r.pitch = c.pitch;
            r.formant = c.formant;
            Hote hote;
            hote.sampleRate = fs;
            const auto y = hote.passer (moteur, { x }, r)[0];

            const auto detail = [&] { return ::testing::Message() << (suitLaVoix ? "continu qui suit la voix" : "continu fixe")
                                                                  << ", pitch " << c.pitch << ", formant " << c.formant; };
            auto moyenneEntree = 0.0, moyenneSortie = 0.0;
            for (int t = debut; t < debut + longueur; ++t)
            {
                moyenneEntree += x[(size_t) t] / longueur;
                moyenneSortie += y[(size_t) (t + n)] / longueur;
            }
            EXPECT_NEAR (moyenneSortie, moyenneEntree, 0.03 * moyenneEntree) << detail();

            const auto sortie = analyse::spectre (y, debut + n, 32768, fs);
            const auto fondamental = f0 * std::exp2 (c.pitch / 12.0);
            const auto dessous = 0.6 * std::min (f0, fondamental);
            EXPECT_LT (sortie.niveauDb (20.0, dessous), sortie.niveauDb (0.97 * fondamental, 1.03 * fondamental) - (suitLaVoix ? 30.0 : 60.0))
                << detail();
        }
}
