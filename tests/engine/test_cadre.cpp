#include "Attaques.h"
#include "Hauteur.h"
#include "commun/CompteurAllocations.h"
#include "commun/Signaux.h"
#include "engine/MoteurVoix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    // Fait passer des canaux entiers dans le moteur, par blocs de taille donnée.
    std::vector<std::vector<float>> passer (MoteurVoix& moteur, std::vector<std::vector<float>> canaux,
                                            const Reglages& reglages, int bloc, const Transport& transport = {})
    {
        const auto longueur = (int) canaux[0].size();
        for (int debut = 0; debut < longueur; debut += bloc)
        {
            const auto n = std::min (bloc, longueur - debut);
            float* pointeurs[MoteurVoix::canauxMax] {};
            for (size_t c = 0; c < std::min<size_t> (canaux.size(), MoteurVoix::canauxMax); ++c)
                pointeurs[c] = canaux[c].data() + debut;
            moteur.traiter (pointeurs, (int) canaux.size(), n, reglages, transport);
        }
        return canaux;
    }

    struct CasIdentite
    {
        double sampleRate;
        int canaux;
        int latence;
    };

    class Identite : public ::testing::TestWithParam<CasIdentite> {};
}

// Au repos, la sortie est l'entrée retardée d'exactement N échantillons, bit pour bit.
TEST_P (Identite, SortieEgaleEntreeRetardee)
{
    const auto cas = GetParam();
    MoteurVoix moteur;
    moteur.preparer (cas.sampleRate, cas.canaux);
    ASSERT_EQ (moteur.latence(), cas.latence);

    const auto longueur = 6 * cas.latence + 333;
    std::vector<std::vector<float>> entree;
    for (int c = 0; c < cas.canaux; ++c)
        entree.push_back (signaux::bruit (longueur, 7u + (unsigned) c));

    const auto sortie = passer (moteur, entree, Reglages {}, 512);

    for (int c = 0; c < cas.canaux; ++c)
    {
        for (int i = 0; i < cas.latence; ++i)
            ASSERT_EQ (sortie[(size_t) c][(size_t) i], 0.0f) << "échantillon " << i;
        for (int i = cas.latence; i < longueur; ++i)
            ASSERT_EQ (sortie[(size_t) c][(size_t) i], entree[(size_t) c][(size_t) (i - cas.latence)])
                << "canal " << c << ", échantillon " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Cadre, Identite, ::testing::Values (CasIdentite { 44100.0, 1, 2048 },
                                                               CasIdentite { 44100.0, 2, 2048 },
                                                               CasIdentite { 48000.0, 2, 2048 },
                                                               CasIdentite { 88200.0, 2, 4096 },
                                                               CasIdentite { 96000.0, 1, 4096 },
                                                               CasIdentite { 96000.0, 2, 4096 },
                                                               CasIdentite { 176400.0, 2, 8192 },
                                                               CasIdentite { 192000.0, 1, 8192 },
                                                               CasIdentite { 192000.0, 2, 8192 },
                                                               CasIdentite { 384000.0, 2, 16384 }));

TEST (Cadre, TailleDeTrameSelonLaFrequence)
{
    const std::pair<double, int> cas[] = { { 8000.0, 2048 }, { 44100.0, 2048 }, { 48000.0, 2048 }, { 51200.0, 2048 },
                                           { 51201.0, 4096 }, { 64000.0, 4096 }, { 96000.0, 4096 }, { 102400.0, 4096 },
                                           { 102401.0, 8192 }, { 128000.0, 8192 }, { 176400.0, 8192 }, { 192000.0, 8192 },
                                           { 204800.0, 8192 }, { 204801.0, 16384 }, { 256000.0, 16384 }, { 384000.0, 16384 },
                                           { 1.0e6, 16384 }, { 0.0, 2048 }, { -5.0, 2048 } };
    for (const auto& [frequence, latence] : cas)
    {
        MoteurVoix moteur;
        moteur.preparer (frequence, 2);
        EXPECT_EQ (moteur.latence(), latence) << frequence;
    }
}

// Mix 0 : le signal sec retardé fois le gain de sortie, quoi que fassent les effets.
TEST (Cadre, MixNulDonneLeSecFoisLeGain)
{
    MoteurVoix moteur;
    moteur.preparer (44100.0, 1);
    Reglages r;
    r.mix = 0.0f;
    r.sortie = -6.0f;
    r.pitch = 7.0f;
    r.robot = 100.0f;
    const auto entree = signaux::sinus (220.0, 44100.0, 44100 * 2);
    const auto sortie = passer (moteur, { entree }, r, 256)[0];

    // Le lissage à un pôle en flottant s'arrête à moins d'un demi-ulp / a20 de sa cible :
    // 3e-8 / 0,00113, soit 3e-5 en relatif sur le gain ; 1e-4 laisse de la marge.
    const auto gain = std::pow (10.0f, -6.0f / 20.0f);
    for (int i = 44100; i < (int) entree.size(); ++i)
    {
        const auto attendu = entree[(size_t) (i - 2048)] * gain;
        ASSERT_NEAR (sortie[(size_t) i], attendu, 1e-4f * std::abs (attendu) + 1e-7f) << i;
    }
}

// Les tailles de blocs ne changent rien quand le séquenceur est éteint.
TEST (Cadre, TaillesDeBlocsEquivalentes)
{
    Reglages r;
    r.mix = 60.0f;
    r.sortie = -3.0f;
    r.pitch = 5.0f;
    const auto entree = signaux::bruit (30000, 3u);

    std::vector<float> reference;
    for (const auto bloc : { 1, 7, 512, 10000 })
    {
        MoteurVoix moteur;
        moteur.preparer (44100.0, 1);
        const auto sortie = passer (moteur, { entree }, r, bloc)[0];
        if (reference.empty())
            reference = sortie;
        else
            ASSERT_EQ (sortie, reference) << "bloc " << bloc;
    }
}

// Un moteur préparé pour un canal laisse le second intact, sans retard.
TEST (Cadre, CanalEnTropLaissePasse)
{
    MoteurVoix moteur;
    moteur.preparer (44100.0, 1);
    const auto gauche = signaux::bruit (5000, 1u), droite = signaux::bruit (5000, 2u);
    const auto sortie = passer (moteur, { gauche, droite }, Reglages {}, 512);
    EXPECT_EQ (sortie[1], droite);
    EXPECT_EQ (sortie[0][3000], gauche[3000 - 2048]);
}

TEST (Cadre, NonPrepareOuBlocVideNeTouchePasAuSignal)
{
    MoteurVoix moteur;
    auto x = signaux::bruit (512, 4u);
    const auto copie = x;
    float* p[] = { x.data() };
    moteur.traiter (p, 1, 512, Reglages {}, Transport {});
    EXPECT_EQ (x, copie);

    moteur.preparer (48000.0, 1);
    moteur.traiter (p, 1, 0, Reglages {}, Transport {});
    moteur.traiter (p, 0, 512, Reglages {}, Transport {});
    EXPECT_EQ (x, copie);
}

TEST (Cadre, LaPreparationGardeLeMotifEtLeTempo)
{
    MoteurVoix moteur;
    moteur.ecrirePas (3, { false, -5, 2 });
    Transport t;
    t.valide = true;
    t.tempo = 97.0;
    moteur.preparer (44100.0, 2);
    float x[64] {};
    float* p[] = { x, x };
    moteur.traiter (p, 1, 64, Reglages {}, t);
    moteur.preparer (48000.0, 2);

    const auto motif = moteur.lireMotif();
    EXPECT_EQ (motif[3], (Pas { false, -5, 2 }));
    EXPECT_EQ (motif[4], Pas {});
    EXPECT_DOUBLE_EQ (moteur.tempoCourant(), 97.0);
}

// Après la préparation, et après une remise à zéro, rien n'a encore sonné : le premier bloc part
// des réglages. Une voyelle dès le premier échantillon, à −7, se lit sur la note (YIN, à 50 cents)
// dans chacune de ses dix premières trames ; lissage et fondu partis de zéro la laissaient de 50 à
// 80 ms à sa hauteur d'entrée.
TEST (Cadre, LePremierBlocPartDesReglages)
{
    constexpr double fs = 48000.0;
    auto x = attaques::voyelle ({ 150.0 }, (int) (0.5 * fs), 0.5, fs);
    Reglages r;
    r.pitch = -7.0f;
    const auto cible = 150.0 * std::exp2 (-7.0 / 12.0);
    MoteurVoix moteur;
    moteur.preparer (fs, 1);
    const auto latence = (size_t) moteur.latence();
    x.resize (x.size() + latence, 0.0f);
    for (const auto remise : { false, true })
    {
        if (remise)
        {
            passer (moteur, { x }, Reglages {}, 512);
            moteur.reinitialiser();
        }
        auto y = passer (moteur, { x }, r, 512)[0];
        y.erase (y.begin(), y.begin() + (long) latence);
        const auto trames = hauteur::suivre (y, fs);
        ASSERT_GE (trames.size(), 10u);
        for (size_t t = 0; t < 10; ++t)
            EXPECT_NEAR (1200.0 * std::log2 (std::max (trames[t].f0, 1e-9) / cible), 0.0, 50.0)
                << (remise ? "après la remise à zéro" : "après la préparation") << ", trame à " << trames[t].temps << " s";
    }
}

TEST (Cadre, ReglagesAberrantsDonnentUneSortieFinie)
{
    MoteurVoix moteur;
    moteur.preparer (44100.0, 2);
    const auto inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();

    for (const auto valeur : { nan, inf, -inf, 1e30f, -1e30f })
    {
        Reglages r;
        r.pitch = r.formant = r.robot = r.noteRobot = r.ring = r.freqRing = valeur;
        r.drive = r.crush = r.eau = r.gate = r.douceur = r.mix = r.sortie = valeur;
        r.vitesse = (int) 1e9;
        r.longueur = -7;
        r.sequence = true;
        Transport t;
        t.valide = t.enLecture = true;
        t.tempo = (double) valeur;
        t.position = (double) valeur;
        const auto sortie = passer (moteur, { signaux::bruit (9000, 5u), signaux::bruit (9000, 6u) }, r, 300, t);
        for (const auto& canal : sortie)
            for (const auto v : canal)
                ASSERT_TRUE (std::isfinite (v)) << valeur;
    }
}

TEST (Cadre, TraiterNAlloueRien)
{
    if (! CompteurAllocations::disponible())
        GTEST_SKIP() << "compteur indisponible sous sanitizer";

    MoteurVoix moteur;
    moteur.preparer (48000.0, 2);
    Reglages r;
    r.pitch = 7.0f;
    r.robot = 50.0f;
    r.ring = 40.0f;
    r.drive = 30.0f;
    r.crush = 30.0f;
    r.eau = 50.0f;
    r.sequence = true;
    r.mix = 80.0f;
    auto gauche = signaux::bruit (48000, 1u), droite = signaux::bruit (48000, 2u);
    float* p[] = { gauche.data(), droite.data() };

    const CompteurAllocations compteur;
    for (int debut = 0; debut + 480 <= 48000; debut += 480)
    {
        float* bloc[] = { p[0] + debut, p[1] + debut };
        moteur.traiter (bloc, 2, 480, r, Transport {});
    }
    EXPECT_EQ (compteur.nombre(), 0u);
}
