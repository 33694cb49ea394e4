#include "Hote.h"
#include "commun/CompteurAllocations.h"
#include "commun/SansDenormaux.h"
#include "commun/Signaux.h"
#include "engine/textures/Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
    constexpr double frequence = 44100.0;

    ValeursLissees quantites (float drive, float crush, float eau, float ring = 0.0f)
    {
        ValeursLissees v;
        v.drive = drive;
        v.crush = crush;
        v.eau = eau;
        v.ring = ring;
        return v;
    }

    // La texture seule, un canal, échantillon par échantillon, index remis à 0 tous les `bloc`.
    std::vector<float> texturer (Texture& texture, const std::vector<float>& x, const ValeursLissees& v, int bloc = 512)
    {
        std::vector<float> y (x.size());
        for (size_t n = 0; n < x.size(); ++n)
        {
            y[n] = x[n];
            texture.traiter ((int) (n % (size_t) bloc), v, &x[n], &y[n], 1);
        }
        return y;
    }

    std::vector<float> rendre (MoteurVoix& moteur, const std::vector<float>& x, const Reglages& r, int bloc = 512)
    {
        Hote hote;
        hote.bloc = bloc;
        return hote.passer (moteur, { x }, r)[0];
    }
}

// Drive 10 % : k = 1,3 et le signal saturé mêlé à moitié (gain de compensation encore à 1).
TEST (Texture, DriveDixPourCentMeleAMoitie)
{
    for (const auto v : { -0.9f, -0.1f, 0.05f, 0.5f, 1.0f })
    {
        Texture texture;
        texture.preparer (frequence, 1);
        const auto sortie = texturer (texture, { v }, quantites (0.1f, 0.0f, 0.0f))[0];
        const auto sature = std::tanh (1.3 * v) / std::sqrt (1.3);
        EXPECT_NEAR (sortie, 0.5 * (v + sature), 1e-6) << v;
    }
}

// Drive 100 % sur un sinus plein : tanh(31 v) / √31, crête vers 0,18 avant compensation.
TEST (Texture, DriveCentPourCentCreteAvantCompensation)
{
    Texture texture;
    texture.preparer (frequence, 1);
    const auto sinus = signaux::sinus (1000.0, frequence, 23, 1.0f);
    const auto sortie = texturer (texture, sinus, quantites (1.0f, 0.0f, 0.0f));
    // en 23 échantillons le gain de compensation n'a bougé que de 23 × 2,5 / 44100
    EXPECT_NEAR (*std::max_element (sortie.begin(), sortie.end()), 1.0 / std::sqrt (31.0), 2e-3);
    EXPECT_NEAR (sortie[1], std::tanh (31.0 * sinus[1]) / std::sqrt (31.0), 1e-4);
}

namespace
{
    struct CasCrush
    {
        float quantite;
        double tenue;      // H moyen
        float niveaux;     // Q
    };

    class Ecrasement : public ::testing::TestWithParam<CasCrush> {};
}

// Chaque valeur tenue H échantillons (en moyenne quand H n'est pas entier), sur Q niveaux.
TEST_P (Ecrasement, TenueEtNiveaux)
{
    const auto cas = GetParam();
    Crush crush;
    crush.preparer (1);
    const auto entree = signaux::bruit (20000, 6u, 0.9f);

    std::vector<long long> captures;
    std::vector<float> sortie;
    for (size_t n = 0; n < entree.size(); ++n)
    {
        auto v = entree[n];
        crush.traiter (&v, 1, cas.quantite);
        if (crush.capture())
            captures.push_back ((long long) n);
        sortie.push_back (v);
    }
    EXPECT_FLOAT_EQ (crush.niveaux(), cas.niveaux);

    ASSERT_GT (captures.size(), 500u);
    const auto moyenne = (double) (captures.back() - captures.front()) / (double) (captures.size() - 1);
    EXPECT_NEAR (moyenne, cas.tenue, 0.01);
    for (size_t k = 1; k < captures.size(); ++k)
        ASSERT_LE (std::abs ((double) (captures[k] - captures[k - 1]) - cas.tenue), 1.0) << k;

    // mêlé à 100 % dès 20 % : la sortie est la valeur tenue, quantifiée, constante entre deux captures
    for (size_t k = 0; k + 1 < captures.size(); ++k)
    {
        // v + (tenue − v) × 1 en flottant : à un ulp de la valeur tenue
        const auto tenue = std::round (entree[(size_t) captures[k]] * cas.niveaux) / cas.niveaux;
        for (auto n = captures[k]; n < captures[k + 1]; ++n)
            ASSERT_NEAR (sortie[(size_t) n], tenue, 1.2e-7f) << n;
    }
}

INSTANTIATE_TEST_SUITE_P (Texture, Ecrasement, ::testing::Values (CasCrush { 0.5f, 7.0, 512.0f },
                                                                   CasCrush { 1.0f, 25.0, 8.0f },
                                                                   CasCrush { 0.3f, 3.16, std::exp2 (11.4f) }));

// Sous l'eau à 100 % : coupure entre 350 × 2^±0,7 Hz, une bosse de résonance à la coupure (le gain
// d'un passe-bas du second ordre y vaut son q, 0,707 + 1,3 : +6,05 dB ; les coefficients en simple
// précision l'écartent de moins de 0,01 dB), retard jusqu'à 5,75 ms.
TEST (Texture, SousLEauPlages)
{
    SousLEau eau;
    eau.preparer (frequence, 1);
    float bas = 1e9f, haut = 0.0f;
    double retardMax = 0.0, retardMin = 1e9, bosseMin = 1e9, bosseMax = -1e9;
    for (int n = 0; n < 10 * 44100; ++n)
    {
        auto v = 0.0f;
        eau.traiter (n % 512, &v, 1, 1.0f);
        bas = std::min (bas, eau.coupure());
        haut = std::max (haut, eau.coupure());
        retardMin = std::min (retardMin, eau.retard());
        retardMax = std::max (retardMax, eau.retard());
        const auto bosse = signaux::decibels (eau.gainA (eau.coupure()));
        bosseMin = std::min (bosseMin, bosse);
        bosseMax = std::max (bosseMax, bosse);
    }
    EXPECT_GE (bas, 350.0f * std::exp2 (-0.7f) * 0.999f);
    EXPECT_LE (haut, 350.0f * std::exp2 (0.7f) * 1.001f);
    EXPECT_GT (haut - bas, 200.0f) << "le glouglou ne bouge pas";
    EXPECT_NEAR (bosseMin, 20.0 * std::log10 (2.007), 0.01);
    EXPECT_NEAR (bosseMax, 20.0 * std::log10 (2.007), 0.01);
    EXPECT_GE (retardMin, 0.0);
    EXPECT_LE (retardMax, 0.00575 * frequence);
    EXPECT_GT (retardMax, 0.005 * frequence);
}

// Un nouveau tirage tous les 393 mises à jour de 16 échantillons, environ sept par seconde.
TEST (Texture, SousLEauTirageSeptFoisParSeconde)
{
    SousLEau eau;
    eau.preparer (frequence, 1);
    std::vector<float> glouglous;
    for (int n = 0; n < 20 * 44100; ++n)
    {
        auto v = 0.0f;
        eau.traiter (n % 512, &v, 1, 1.0f);
        if (n % 512 % 16 == 0)
            glouglous.push_back (eau.glouglou());
    }
    // le glouglou approche sa cible par quarts : chaque écart vaut 3/4 du précédent, sauf
    // juste après un tirage
    std::vector<size_t> tirages;
    for (size_t k = 2; k < glouglous.size(); ++k)
    {
        const auto avant = glouglous[k - 1] - glouglous[k - 2], apres = glouglous[k] - glouglous[k - 1];
        if (std::abs (apres - 0.75f * avant) > 1e-4f)
            tirages.push_back (k);
    }
    ASSERT_GE (tirages.size(), 130u);
    for (size_t k = 1; k < tirages.size(); ++k)
        EXPECT_EQ (tirages[k] - tirages[k - 1], 393u) << k;
}

// Un sinus à 3 kHz sous l'eau à 100 % : la coupure reste sous 570 Hz, deux octaves et demie
// de pente à 12 dB ; même remonté de 6 dB par la compensation, il perd plus de 20 dB.
TEST (Texture, SousLEauEtouffeLesAigus)
{
    MoteurVoix moteur;
    moteur.preparer (frequence, 1);
    Reglages r;
    r.eau = 100.0f;
    const auto entree = signaux::sinus (3000.0, frequence, 3 * 44100);
    const auto sortie = rendre (moteur, entree, r);
    const auto niveau = signaux::rms (sortie, 2 * 44100, 44100) / signaux::rms (entree, 0, 44100);
    EXPECT_LT (signaux::decibels (niveau), -20.0);
}

// Les mises à jour du filtre comptent depuis le premier échantillon de chaque bloc :
// des blocs multiples de 16 donnent la même sortie, des blocs de 17 une autre.
TEST (Texture, MisesAJourDepuisLeDebutDuBloc)
{
    Reglages r;
    r.eau = 100.0f;
    const auto entree = signaux::bruit (30000, 7u);
    std::vector<float> reference;
    for (const auto bloc : { 16, 64, 512 })
    {
        MoteurVoix moteur;
        moteur.preparer (frequence, 1);
        const auto sortie = rendre (moteur, entree, r, bloc);
        if (reference.empty())
            reference = sortie;
        else
            EXPECT_EQ (sortie, reference) << bloc;
    }
    MoteurVoix moteur;
    moteur.preparer (frequence, 1);
    EXPECT_NE (rendre (moteur, entree, r, 17), reference);
}

// Deux moteurs nourris pareil glougloutent pareil ; le hasard suit un moteur d'une
// préparation à l'autre.
TEST (Texture, MemeGlouglouPourDeuxMoteurs)
{
    Reglages r;
    r.eau = 100.0f;
    const auto entree = signaux::bruit (3 * 44100, 8u);
    MoteurVoix un, deux;
    un.preparer (frequence, 1);
    deux.preparer (frequence, 1);
    const auto premiere = rendre (un, entree, r);
    EXPECT_EQ (rendre (deux, entree, r), premiere);

    un.preparer (frequence, 1);
    EXPECT_NE (rendre (un, entree, r), premiere);
}

// Toutes les quantités à 0 : la voix passe bit pour bit, même après un passage saturé, et la
// compensation reste figée.
TEST (Texture, QuantitesNullesBitPourBit)
{
    Texture texture;
    texture.preparer (frequence, 1);
    const auto entree = signaux::bruit (44100, 9u);
    EXPECT_EQ (texturer (texture, entree, {}), entree);

    texturer (texture, entree, quantites (0.6f, 0.4f, 0.7f));
    const auto gain = texture.gainCompensation();
    ASSERT_NE (gain, 1.0f);
    EXPECT_EQ (texturer (texture, entree, {}), entree);
    EXPECT_EQ (texture.gainCompensation(), gain);
}

namespace
{
    struct CasPlafond
    {
        float amplitude;
        float drive;
    };

    class Plafond : public ::testing::TestWithParam<CasPlafond> {};
}

// La compensation ne dépasse jamais le niveau d'entrée de plus de 3 dB en puissance, ni ne
// remonte de plus d'un facteur 2.
TEST_P (Plafond, PasPlusDeTroisDecibels)
{
    const auto cas = GetParam();
    MoteurVoix moteur;
    moteur.preparer (frequence, 1);
    const auto N = moteur.latence();
    Reglages r;
    r.drive = cas.drive;
    const auto entree = signaux::sinus (220.0, frequence, 5 * 44100, cas.amplitude);
    const auto sortie = rendre (moteur, entree, r);

    // fenêtres de 10 ms : l'enveloppe rapide (5 ms) suit à quelques pour cent près
    constexpr int fenetre = 441;
    double pire = 0.0;
    for (int debut = N + fenetre; debut + fenetre <= (int) sortie.size(); debut += fenetre)
    {
        const auto rapport = std::pow (signaux::rms (sortie, debut, fenetre) / signaux::rms (entree, debut - N, fenetre), 2.0);
        pire = std::max (pire, rapport);
    }
    EXPECT_LE (10.0 * std::log10 (pire), 3.0 + 0.2);
}

INSTANTIATE_TEST_SUITE_P (Texture, Plafond, ::testing::Values (CasPlafond { 1.0f, 100.0f },
                                                                CasPlafond { 0.01f, 100.0f },
                                                                CasPlafond { 0.05f, 40.0f }));

// Drive 100 % sur un sinus plein : la compensation remonte le niveau d'un facteur 2 au plus.
TEST (Texture, CompensationAuPlusDouble)
{
    Texture texture;
    texture.preparer (frequence, 1);
    const auto entree = signaux::sinus (220.0, frequence, 5 * 44100, 1.0f);
    const auto sortie = texturer (texture, entree, quantites (1.0f, 0.0f, 0.0f));
    // le gain flottant s'arrête là où (2 − A) × 2,5 / 44100 tombe sous un demi-ulp de 2
    EXPECT_LE (texture.gainCompensation(), 2.0f);
    EXPECT_GT (texture.gainCompensation(), 2.0f - 2.2e-3f);

    std::vector<float> sature (entree.size());
    for (size_t n = 0; n < entree.size(); ++n)
        sature[n] = std::tanh (31.0f * entree[n]) / std::sqrt (31.0f);
    const auto rapport = signaux::rms (sortie, 4 * 44100, 44100) / signaux::rms (sature, 4 * 44100, 44100);
    EXPECT_NEAR (rapport, 2.0, 2.2e-3);
}

// Rien n'est alloué dans traiter, tous les étages en marche.
TEST (Texture, TraiterNAlloueRienToutEnMarche)
{
    if (! CompteurAllocations::disponible())
        GTEST_SKIP() << "compteur indisponible sous sanitizer";

    MoteurVoix moteur;
    moteur.preparer (48000.0, 2);
    Motif motif = motifAvecMuets ({ 2, 5 });
    motif[3] = { true, 7, tapeStop };
    motif[4] = { true, -5, tapeStart };
    moteur.ecrireMotif (motif);
    Reglages r;
    r.pitch = 3.0f;
    r.robot = 50.0f;
    r.ring = 40.0f;
    r.drive = 80.0f;
    r.crush = 60.0f;
    r.eau = 90.0f;
    r.sequence = true;
    r.vitesse = 3;
    r.mix = 70.0f;
    Hote hote;
    hote.sampleRate = 48000.0;
    hote.tempo = 300.0;
    hote.bloc = 480;
    const std::vector<std::vector<float>> canaux { signaux::bruit (96000, 1u), signaux::bruit (96000, 2u) };

    hote.passer (moteur, canaux, r);
    auto copie = canaux;
    const CompteurAllocations compteur;
    for (int debut = 0; debut + hote.bloc <= 96000; debut += hote.bloc)
    {
        float* bloc[] = { copie[0].data() + debut, copie[1].data() + debut };
        moteur.traiter (bloc, 2, hote.bloc, r, hote.transportA (96000 + debut));
    }
    EXPECT_EQ (compteur.nombre(), 0u);
}

// Une heure d'audio aux réglages extrêmes, comme le processeur la traite (dénormaux
// ramenés à zéro) : aucune valeur non finie, aucun dénormal, un niveau borné. À 8 kHz, la
// fréquence la plus basse, pour que l'heure passe vite ; la coupure y bute sur 0,45 × fs.
TEST (Texture, UneHeureAuxExtremes)
{
    const SansDenormaux sansDenormaux;
    constexpr double frequenceHeure = 8000.0;
    MoteurVoix moteur;
    moteur.preparer (frequenceHeure, 1);
    Motif motif;
    for (int k = 0; k < nombrePas; ++k)
        motif[(size_t) k] = { k % 3 != 2, 0, k % 4 == 1 ? tapeStop : (k % 4 == 3 ? tapeStart : sansTape) };
    moteur.ecrireMotif (motif);

    Hote hote;
    hote.sampleRate = frequenceHeure;
    hote.bloc = 1000;
    const auto minute = (int) (60 * frequenceHeure);
    auto bruit = signaux::bruit (minute, 13u, 1.0f);
    // des trous de silence : les filtres et enveloppes doivent y décroître proprement
    std::fill (bruit.begin() + minute / 2, bruit.begin() + minute / 2 + minute / 8, 0.0f);

    long long mauvais = 0;
    float pire = 0.0f;
    for (int m = 0; m < 60; ++m)
    {
        Reglages r;
        r.sequence = true;
        r.drive = (m % 2) ? 100.0f : 0.0f;
        r.crush = (m % 3) ? 100.0f : 50.0f;
        r.eau = 100.0f;
        r.ring = (m % 5) ? 0.0f : 100.0f;
        r.freqRing = 2000.0f;
        r.vitesse = m % 4;
        r.ternaire = m % 2 == 0;
        r.longueur = m % 10 == 0 ? 1 : 16;
        r.gate = (m % 3) ? 5.0f : 100.0f;
        r.douceur = (m % 4) ? 0.0f : 100.0f;
        r.sortie = 12.0f;
        hote.tempo = (m % 2) ? 399.0 : 21.0;
        hote.enLecture = m % 7 != 0;
        hote.depart = m * 1000.0;
        const auto sortie = hote.passer (moteur, { bruit }, r)[0];
        for (const auto v : sortie)
        {
            if (! std::isfinite (v) || std::fpclassify (v) == FP_SUBNORMAL)
                ++mauvais;
            pire = std::max (pire, std::abs (v));
        }
    }
    EXPECT_EQ (mauvais, 0);
    // +12 dB de sortie, compensation au plus ×2 et résonance du filtre : large, mais borné
    EXPECT_LT (pire, 40.0f);
}
