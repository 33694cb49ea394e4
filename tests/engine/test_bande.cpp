#include "Hote.h"
#include "commun/Signaux.h"
#include "engine/sequence/Bande.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double frequence = 44100.0;
    constexpr double noire = 22050.0;          // un pas « 1/4 » à 120 BPM
    constexpr double echelle = 65536.0;        // la rampe monte de 1 / echelle par échantillon
    constexpr double fondu = 0.006 * frequence;
    constexpr double partFreinee = 1.0 - 1.0 / 2.6;   // intégrale de 1 − (1 − u)^1,6

    // Une rampe passée dans le moteur : la sortie donne directement la position lue par la
    // tête de bande (Catmull–Rom est exact sur une droite), donc le retard de la bande.
    std::vector<double> retardsMesures (const Motif& motif, int longueur)
    {
        MoteurVoix moteur;
        moteur.preparer (frequence, 1);
        moteur.ecrireMotif (motif);
        const auto N = moteur.latence();

        std::vector<float> rampe ((size_t) (longueur + N));
        for (size_t t = 0; t < rampe.size(); ++t)
            rampe[t] = (float) ((double) t / echelle);

        Reglages r;
        r.sequence = true;
        r.vitesse = 0;
        r.gate = 100.0f;
        const auto sortie = Hote {}.passer (moteur, { rampe }, r)[0];

        std::vector<double> retards ((size_t) longueur);
        for (int t = 0; t < longueur; ++t)
            retards[(size_t) t] = t - sortie[(size_t) (t + N)] * echelle;
        return retards;
    }

    Motif avecBande (std::initializer_list<int> pas, int32_t mode)
    {
        Motif motif;
        for (const auto k : pas)
            motif[(size_t) k].tape = mode;
        return motif;
    }

    class Segment : public ::testing::TestWithParam<int32_t> {};
}

// Un pas de L échantillons en Tape Stop ou Tape Start finit 0,615 × L derrière le temps réel,
// puis revient à l'heure en 6 ms.
TEST_P (Segment, RetardEnFinDePasPuisFondu)
{
    const auto mode = GetParam();
    const auto retards = retardsMesures (avecBande ({ 1 }, mode), (int) (3 * noire));
    const auto debut = (int) noire, fin = (int) (2 * noire);

    // précision de la rampe en flottant : 1 ulp de 1,3 vaut 0,008 échantillon
    for (int t = 0; t < debut; ++t)
        ASSERT_NEAR (retards[(size_t) t], 0.0, 0.02) << t;

    // somme de Riemann à gauche d'une fonction monotone : à un demi-échantillon de l'intégrale
    const auto final = retards[(size_t) fin - 1];
    EXPECT_NEAR (final, partFreinee * noire, 1.0);

    // vitesse au quart du pas : (3/4)^1,6 en Tape Stop, (1/4)^1,6 en Tape Start
    const auto quart = debut + (int) (noire / 4);
    const auto vitesse = 1.0 - (retards[(size_t) quart + 50] - retards[(size_t) quart - 50]) / 100.0;
    EXPECT_NEAR (vitesse, std::pow (mode == tapeStop ? 0.75 : 0.25, 1.6), 1e-3);

    // après le pas, fondu linéaire de l'ancien retard vers 0
    for (int k = 0; k < (int) fondu; ++k)
        ASSERT_NEAR (retards[(size_t) (fin + k)], final * (1.0 - k / fondu), 0.05 + 1e-4 * final) << k;
    for (int t = fin + (int) fondu + 1; t < (int) retards.size(); ++t)
        ASSERT_NEAR (retards[(size_t) t], 0.0, 0.02) << t;
}

INSTANTIATE_TEST_SUITE_P (Bande, Segment, ::testing::Values (tapeStop, tapeStart),
                          [] (const auto& cas) { return std::string (cas.param == tapeStop ? "Stop" : "Start"); });

// Deux pas Tape Stop voisins : le second repart à pleine vitesse, fondu de 6 ms depuis le
// retard final du premier.
TEST (Bande, DeuxTapeStopVoisins)
{
    const auto retards = retardsMesures (avecBande ({ 1, 2 }, tapeStop), (int) (3 * noire) + 2000);
    const auto second = (int) (2 * noire);
    const auto ancien = retards[(size_t) second - 1];
    EXPECT_NEAR (ancien, partFreinee * noire, 1.0);

    for (int k = 0; k < (int) fondu; ++k)
    {
        // le nouveau retard croît comme 0,8 k² / L : moins de 3 échantillons pendant le fondu
        const auto X = 1.0 - k / fondu;
        ASSERT_NEAR (retards[(size_t) (second + k)], X * ancien, 3.0) << k;
    }
    EXPECT_LT (retards[(size_t) second + 1000], 40.0);
    EXPECT_NEAR (retards[(size_t) (3 * noire) - 1], partFreinee * noire, 1.0);
}

// Un pas muet qui porte un mode de bande, ou un séquenceur éteint : la bande ne bouge pas.
TEST (Bande, PasMuetOuSequenceEteinteSansEffet)
{
    MotifAtomique motif;
    motif.ecrirePas (1, { false, 0, tapeStop });
    motif.ecrirePas (2, { true, 0, tapeStart });

    for (const auto sequence : { true, false })
    {
        Sequenceur sequenceur;
        sequenceur.preparer (frequence);
        Bande bande;
        bande.preparer (frequence, 1);
        Reglages r;
        r.sequence = sequence;
        r.vitesse = 0;
        sequenceur.debutBloc (r, Hote {}.transportA (0), motif);

        double retardMax = 0.0;
        for (int i = 0; i < (int) (2 * noire); ++i)
        {
            const auto x = 0.0f;
            auto y = 0.0f;
            bande.traiter (sequenceur.pasA (i), &x, &y, 1);
            retardMax = std::max (retardMax, bande.retard());
        }
        EXPECT_EQ (retardMax, 0.0) << "séquence " << sequence;
    }
}

namespace
{
    // Le pas 0 d'un motif de longueur 1, en boucle tous les L échantillons.
    EtatPas pasEnBoucle (int i, int L, int32_t mode)
    {
        EtatPas pas;
        pas.index = 0;
        pas.position = (double) (i % L) / L;
        pas.tape = mode;
        return pas;
    }
}

// longueur 1 en Tape Stop : le segment ne recommence jamais ; le retard plafonne à T − 8 et
// la lecture reste dans la ligne : la sortie est l'entrée d'il y a T − 8 échantillons.
TEST (Bande, LongueurUnPlafonneAvantLaTete)
{
    Bande bande;
    bande.preparer (frequence, 1);
    const auto T = bande.longueurLigne();
    ASSERT_EQ (T, 262144);

    const auto entree = signaux::bruit (2 * T, 4u);
    const auto L = 1000;
    std::vector<float> sortie (entree.size());
    for (size_t i = 0; i < entree.size(); ++i)
    {
        bande.traiter (pasEnBoucle ((int) i, L, tapeStop), &entree[i], &sortie[i], 1);
    }

    EXPECT_EQ (bande.retard(), (double) (T - 8));
    for (auto i = entree.size() - 5000; i < entree.size(); ++i)
        ASSERT_EQ (sortie[i], entree[i - (size_t) (T - 8)]) << i;
}

TEST (Bande, LongueurDeLigneSelonLaFrequence)
{
    const std::pair<double, int> cas[] = { { 8000.0, 32768 }, { 44100.0, 262144 }, { 48000.0, 262144 },
                                           { 88200.0, 524288 }, { 96000.0, 524288 }, { 192000.0, 1048576 } };
    for (const auto& [frequenceCas, longueur] : cas)
    {
        Bande bande;
        bande.preparer (frequenceCas, 2);
        EXPECT_EQ (bande.longueurLigne(), longueur) << frequenceCas;
    }
}

// Sous un échantillon de retard, l'interpolation lirait la place pas encore écrite, qui
// garde la voix d'il y a T échantillons : un Tape Stop sur du silence doit rester muet.
TEST (Bande, LeDebutDunSegmentNeLitPasLaVieilleVoix)
{
    Bande bande;
    bande.preparer (frequence, 1);
    const auto T = bande.longueurLigne();
    const auto bruit = signaux::bruit (T, 9u, 1.0f);
    for (int i = 0; i < T; ++i)
    {
        auto y = 0.0f;
        bande.traiter (EtatPas {}, &bruit[(size_t) i], &y, 1);
    }
    for (int i = 0; i < 4000; ++i)
    {
        const auto silence = 0.0f;
        auto y = 1.0f;
        bande.traiter (pasEnBoucle (i, 20000, tapeStop), &silence, &y, 1);
        ASSERT_EQ (y, 0.0f) << "retard " << bande.retard();
    }
}
