#include "Hote.h"
#include "commun/Signaux.h"
#include "engine/sequence/Sequenceur.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace
{
    constexpr double frequence = 44100.0;

    // Les index de pas de chaque échantillon, l'horloge menée par l'hôte simulé.
    std::vector<int> indexParEchantillon (const Reglages& r, const Hote& hote, int longueur,
                                          const MotifAtomique& motif = {})
    {
        Sequenceur sequenceur;
        sequenceur.preparer (hote.sampleRate);
        std::vector<int> index;
        for (int debut = 0; debut < longueur; debut += hote.bloc)
        {
            const auto n = std::min (hote.bloc, longueur - debut);
            sequenceur.debutBloc (r, hote.transportA (debut), motif);
            for (int i = 0; i < n; ++i)
                index.push_back (sequenceur.pasA (i).index);
            sequenceur.finBloc (n);
        }
        return index;
    }

    std::vector<long long> changements (const std::vector<int>& index)
    {
        std::vector<long long> debuts;
        for (size_t n = 1; n < index.size(); ++n)
            if (index[n] != index[n - 1])
                debuts.push_back ((long long) n);
        return debuts;
    }

    struct CasDuree
    {
        int vitesse;
        bool ternaire;
        double echantillons;   // à 120 BPM et 44,1 kHz
    };

    class DureeDesPas : public ::testing::TestWithParam<CasDuree> {};

    Reglages sequenceAllumee()
    {
        Reglages r;
        r.sequence = true;
        r.gate = 100.0f;
        r.douceur = 0.0f;
        return r;
    }
}

// Chaque pas dure la longueur de la table, compté depuis le temps 0 de l'hôte.
TEST_P (DureeDesPas, FrontieresDesPas)
{
    const auto cas = GetParam();
    auto r = sequenceAllumee();
    r.vitesse = cas.vitesse;
    r.ternaire = cas.ternaire;

    const auto nbPasMesures = 40;
    const auto index = indexParEchantillon (r, Hote {}, (int) (cas.echantillons * nbPasMesures) + 10);
    const auto debuts = changements (index);
    ASSERT_EQ ((int) debuts.size(), nbPasMesures);

    EXPECT_EQ (index.front(), 0);
    for (int k = 1; k <= nbPasMesures; ++k)
    {
        const auto debut = debuts[(size_t) k - 1];
        // un début qui tombe juste sur un entier peut glisser d'un échantillon par l'arrondi
        EXPECT_NEAR ((double) debut, std::ceil (k * cas.echantillons), 1.0) << "pas " << k;
        EXPECT_EQ (index[(size_t) debut], k % nombrePas) << "pas " << k;
    }
}

INSTANTIATE_TEST_SUITE_P (Sequenceur, DureeDesPas,
                          ::testing::Values (CasDuree { 0, false, 22050.0 }, CasDuree { 0, true, 14700.0 },
                                             CasDuree { 1, false, 11025.0 }, CasDuree { 1, true, 7350.0 },
                                             CasDuree { 2, false, 5512.5 }, CasDuree { 2, true, 3675.0 },
                                             CasDuree { 3, false, 2756.25 }, CasDuree { 3, true, 1837.5 }));

// longueur 5 : les pas 0 à 4 en boucle, le pas 0 à chaque multiple de 5 pas depuis le temps 0,
// même quand l'hôte part du temps 7.
TEST (Sequenceur, LongueurCinqCompteeDepuisLeTempsZero)
{
    auto r = sequenceAllumee();
    r.longueur = 5;
    Hote hote;
    hote.depart = 7.0;
    const auto index = indexParEchantillon (r, hote, 200000);

    EXPECT_EQ (index.front(), 28 % 5);
    EXPECT_EQ (*std::max_element (index.begin(), index.end()), 4);

    const auto debuts = changements (index);
    ASSERT_GT (debuts.size(), 20u);
    for (size_t k = 0; k < debuts.size(); ++k)
        EXPECT_EQ (index[(size_t) debuts[k]], (index[(size_t) debuts[k] - 1] + 1) % 5);

    // 7,5 noires, puis toutes les 5 × 0,25 noire = 27562,5 échantillons
    long long attendu = 11025;
    double exact = 11025.0;
    for (const auto debut : debuts)
    {
        if (index[(size_t) debut] != 0)
            continue;
        EXPECT_NEAR ((double) debut, (double) attendu, 1.0);
        exact += 27562.5;
        attendu = (long long) std::ceil (exact);
    }
}

// Hôte arrêté au temps 10 à 100 BPM : le motif continue de là à 100 BPM ; quand l'hôte
// rejoue depuis le temps 0, il saute au pas 0.
TEST (Sequenceur, HoteArreteContinuepuisRevientAuPasZero)
{
    const auto r = sequenceAllumee();
    Sequenceur sequenceur;
    sequenceur.preparer (frequence);
    const MotifAtomique motif;

    Transport t;
    t.valide = true;
    t.tempo = 100.0;
    t.position = 10.0;

    const auto pasDe100 = 0.25 * 60.0 / 100.0 * frequence;   // 6615 échantillons
    long long ecoules = 0;
    for (int bloc = 0; bloc < 100; ++bloc)
    {
        t.enLecture = bloc == 0;   // joue un bloc au temps 10, puis s'arrête là
        sequenceur.debutBloc (r, t, motif);
        for (int i = 0; i < 480; ++i, ++ecoules)
        {
            const auto attendu = (40 + (int) std::floor ((double) ecoules / pasDe100)) % nombrePas;
            const auto bord = std::abs (std::remainder ((double) ecoules, pasDe100)) < 1.0;
            if (! bord)
            {
                ASSERT_EQ (sequenceur.pasA (i).index, attendu) << ecoules;
            }
        }
        sequenceur.finBloc (480);
    }
    EXPECT_DOUBLE_EQ (sequenceur.tempo(), 100.0);
    EXPECT_NEAR (sequenceur.temps(), 10.0 + 48000.0 * 100.0 / 60.0 / frequence, 1e-9);

    t.enLecture = true;
    t.position = 0.0;
    sequenceur.debutBloc (r, t, motif);
    EXPECT_EQ (sequenceur.pasA (0).index, 0);
    EXPECT_DOUBLE_EQ (sequenceur.pasA (0).position, 0.0);

    // une nouvelle préparation repart du temps 0 et garde le tempo
    sequenceur.finBloc (1000);
    sequenceur.preparer (48000.0);
    EXPECT_EQ (sequenceur.temps(), 0.0);
    EXPECT_EQ (sequenceur.tempo(), 100.0);
}

// Seuls les tempos strictement entre 20 et 400 BPM sont pris ; les autres laissent le précédent.
TEST (Sequenceur, TemposHorsPlageIgnores)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> cas[] = { { 20.0, 90.0 }, { 400.0, 90.0 }, { 19.99, 90.0 }, { 1000.0, 90.0 },
                                              { 0.0, 90.0 }, { -120.0, 90.0 }, { nan, 90.0 }, { inf, 90.0 },
                                              { 20.001, 20.001 }, { 399.99, 399.99 } };
    for (const auto& [tempo, attendu] : cas)
    {
        Sequenceur sequenceur;
        sequenceur.preparer (frequence);
        Transport t;
        t.valide = true;
        t.tempo = 90.0;
        sequenceur.debutBloc (Reglages {}, t, MotifAtomique {});
        t.tempo = tempo;
        sequenceur.debutBloc (Reglages {}, t, MotifAtomique {});
        EXPECT_EQ (sequenceur.tempo(), attendu) << tempo;

        t.valide = false;
        t.tempo = 200.0;
        sequenceur.debutBloc (Reglages {}, t, MotifAtomique {});
        EXPECT_EQ (sequenceur.tempo(), attendu) << "transport invalide";
    }
}

// pasCourant montre le pas entendu en sortie, latence comprise ; −1 séquenceur éteint.
TEST (Sequenceur, PasCourantSuitLaSortie)
{
    MoteurVoix moteur;
    moteur.preparer (frequence, 1);
    auto r = sequenceAllumee();
    Hote hote;
    hote.tempo = 133.0;
    std::vector<float> bloc ((size_t) hote.bloc, 0.1f);
    float* p[] = { bloc.data() };

    const auto pas = 0.25 * 60.0 / hote.tempo * frequence;
    for (int k = 0; k < 400; ++k)
    {
        moteur.traiter (p, 1, hote.bloc, r, hote.transportA ((long long) k * hote.bloc));
        const auto sortie = (double) ((k + 1) * hote.bloc - moteur.latence());
        auto attendu = (int) std::fmod (std::floor (sortie / pas), 16.0);
        attendu = attendu < 0 ? attendu + 16 : attendu;
        ASSERT_EQ (moteur.pasCourant(), attendu) << "bloc " << k;
        ASSERT_EQ (moteur.tempoCourant(), 133.0);
    }

    r.sequence = false;
    moteur.traiter (p, 1, hote.bloc, r, hote.transportA (400 * hote.bloc));
    EXPECT_EQ (moteur.pasCourant(), -1);
}

// Les valeurs d'un pas : la note et le mode de bande seulement séquenceur allumé, la bande
// seulement sur un pas actif.
TEST (Sequenceur, ValeursDuPas)
{
    MotifAtomique motif;
    motif.ecrirePas (0, { true, 7, tapeStop });
    motif.ecrirePas (1, { false, -5, tapeStart });

    Sequenceur sequenceur;
    sequenceur.preparer (frequence);
    for (const auto allume : { true, false })
    {
        auto r = sequenceAllumee();
        r.sequence = allume;
        sequenceur.debutBloc (r, Hote {}.transportA (0), motif);
        const auto premier = sequenceur.pasA (0), second = sequenceur.pasA (6000);
        EXPECT_EQ (second.index, 1);
        EXPECT_EQ (premier.note, allume ? 7 : 0);
        EXPECT_EQ (premier.tape, allume ? tapeStop : sansTape);
        EXPECT_EQ (second.note, allume ? -5 : 0);
        EXPECT_FALSE (second.actif);
        EXPECT_EQ (second.tape, sansTape);
        // au centre de la trame, la note compte même sur un pas muet
        EXPECT_EQ (sequenceur.noteAuCentreTrame (100 + 1024, 2048), allume ? 7 : 0);
        EXPECT_EQ (sequenceur.noteAuCentreTrame (6000 + 1024, 2048), allume ? -5 : 0);
    }
}

// --- Gate, mesuré sur la sortie ---

namespace
{
    void preparerAvec (MoteurVoix& moteur, const Motif& motif)
    {
        moteur.preparer (frequence, 1);
        moteur.ecrireMotif (motif);
    }
}

// Motif « Stutter » : silence exactement sur les pas 2, 5, 10 et 12, décalé de la latence.
TEST (Gate, StutterSilencieuxSurSesPasMuets)
{
    const auto muets = { 2, 5, 10, 12 };
    MoteurVoix moteur;
    preparerAvec (moteur, motifAvecMuets (muets));
    const auto N = moteur.latence();
    const auto L = 5512.5;
    const auto entree = signaux::bruit ((int) (32 * L) + N, 11u);
    const auto sortie = Hote {}.passer (moteur, { entree }, sequenceAllumee())[0];

    // 600 échantillons de marge : l'enveloppe de 1 ms y tombe sous −110 dB
    constexpr int marge = 600;
    for (int k = 0; k < 32; ++k)
    {
        const auto debut = (int) debutDuPas (k, L) + marge, fin = (int) debutDuPas (k + 1, L) - marge;
        const auto n = fin - debut;
        const auto muet = std::find (muets.begin(), muets.end(), k % 16) != muets.end();
        const auto niveau = signaux::rms (sortie, debut + N, n) / signaux::rms (entree, debut, n);
        if (muet)
            EXPECT_LT (niveau, 1e-5) << "pas " << k;
        else
            EXPECT_NEAR (signaux::decibels (niveau), 0.0, 1e-3) << "pas " << k;
    }
}

// Avec une entrée constante, la sortie est l'enveloppe du gate : elle tombe au premier
// échantillon du pas muet, N échantillons plus tard, avec la constante de 1 ms.
TEST (Gate, FrontDecaleExactementDeLaLatence)
{
    MoteurVoix moteur;
    preparerAvec (moteur, motifAvecMuets ({ 5 }));
    const auto N = moteur.latence();
    const auto debut = (int) debutDuPas (5, 5512.5);   // 27563, loin d'un entier exact
    const std::vector<float> entree ((size_t) (debut + N + 2000), 0.5f);
    const auto sortie = Hote {}.passer (moteur, { entree }, sequenceAllumee())[0];

    const auto a = 1.0 - std::exp (-1.0 / (0.001 * frequence));
    EXPECT_NEAR (sortie[(size_t) (debut + N - 1)], 0.5, 1e-6);
    EXPECT_NEAR (sortie[(size_t) (debut + N)], 0.5 * (1.0 - a), 1e-6);
    // au bout d'une constante de temps, e⁻¹ de l'ouverture reste
    EXPECT_NEAR (sortie[(size_t) (debut + N + 43)], 0.5 * std::exp (-44.0 / 44.1), 1e-4);
}

// gate 5 %, douceur 0 : seuls les 5 premiers pour cent de chaque pas passent.
TEST (Gate, CinqPourCentSansDouceur)
{
    MoteurVoix moteur;
    preparerAvec (moteur, Motif {});
    const auto N = moteur.latence();
    const auto L = 5512.5;
    auto r = sequenceAllumee();
    r.gate = 5.0f;
    const std::vector<float> entree ((size_t) (20 * L) + (size_t) N, 0.5f);
    const auto sortie = Hote {}.passer (moteur, { entree }, r)[0];

    // 0,05 × 5512,5 = 275,6 : les échantillons 0 à 275 de chaque pas passent
    for (int k = 2; k < 19; ++k)
    {
        const auto debut = (int) debutDuPas (k, L) + N, fin = (int) debutDuPas (k + 1, L) + N;
        const auto pic = std::max_element (sortie.begin() + debut, sortie.begin() + fin) - sortie.begin();
        EXPECT_EQ (pic - debut, 275) << "pas " << k;
        EXPECT_NEAR (sortie[(size_t) pic], 0.5 * (1.0 - std::exp (-276.0 / 44.1)), 1e-4);
        // 600 échantillons après la fermeture, l'enveloppe est sous 1e-5
        for (auto i = pic + 600; i < fin; ++i)
            ASSERT_LT (sortie[(size_t) i], 0.5e-5f) << "pas " << k << ", échantillon " << i - debut;
    }
}

// La part sèche du mélange n'est jamais coupée : tous les pas muets, mix 50 %.
TEST (Gate, LeSecNestJamaisCoupe)
{
    Motif muet;
    for (auto& pas : muet)
        pas.actif = false;

    for (const auto mix : { 50.0f, 100.0f })
    {
        MoteurVoix moteur;
    preparerAvec (moteur, muet);
        const auto N = moteur.latence();
        auto r = sequenceAllumee();
        r.mix = mix;
        const auto entree = signaux::bruit (3 * 44100, 12u);
        const auto sortie = Hote {}.passer (moteur, { entree }, r)[0];

        // le mix lissé s'arrête à 3e-5 près de sa cible (un demi-ulp sur a20)
        const auto part = 1.0f - mix / 100.0f;
        for (int i = 44100; i < (int) entree.size(); ++i)
        {
            const auto attendu = part * entree[(size_t) (i - N)];
            ASSERT_NEAR (sortie[(size_t) i], attendu, 1e-4f * std::abs (attendu) + 1e-6f) << "mix " << mix << ", " << i;
        }
    }
}

// --- Mauvaises entrées ---

// Un motif réécrit par un autre fil au milieu des blocs : jamais d'accès hors des tableaux
// ni de sortie non finie.
TEST (Sequenceur, MotifReecritPendantLeTraitement)
{
    MoteurVoix moteur;
    moteur.preparer (frequence, 2);
    std::atomic<bool> fini { false };
    std::thread ecrivain ([&]
    {
        std::mt19937 gen (5);
        std::uniform_int_distribution<int> d (-40, 40);
        while (! fini.load())
            moteur.ecrirePas (d (gen), { d (gen) > 0, d (gen), d (gen) });
    });

    auto r = sequenceAllumee();
    r.vitesse = 3;
    r.ternaire = true;
    r.drive = r.crush = r.eau = 60.0f;
    Hote hote;
    hote.tempo = 390.0;
    hote.bloc = 97;
    std::vector<std::vector<float>> canaux { signaux::bruit (20000, 1u), signaux::bruit (20000, 2u) };
    for (int tour = 0; tour < 8; ++tour)
    {
        r.longueur = 1 + 2 * tour;
        const auto sortie = hote.passer (moteur, canaux, r);
        for (const auto& canal : sortie)
            for (const auto v : canal)
                ASSERT_TRUE (std::isfinite (v));
        const auto pas = moteur.pasCourant();
        EXPECT_TRUE (pas >= 0 && pas < r.longueur) << pas;
    }
    fini = true;
    ecrivain.join();
}

namespace
{
    struct CasBorne
    {
        const char* nom;
        void (*regler) (Reglages&, bool horsPlage);
    };

    class Bornes : public ::testing::TestWithParam<CasBorne> {};

    std::vector<float> rendreAvec (const Reglages& r)
    {
        MoteurVoix moteur;
        moteur.preparer (frequence, 1);
        Motif motif = motifAvecMuets ({ 3, 9 });
        motif[6].tape = tapeStop;
        moteur.ecrireMotif (motif);
        Hote hote;
        hote.tempo = 240.0;
        return hote.passer (moteur, { signaux::bruit (40000, 3u) }, r)[0];
    }
}

// Un champ hors plage se comporte exactement comme sa borne.
TEST_P (Bornes, HorsPlageEgaleLaBorne)
{
    auto horsPlage = sequenceAllumee(), borne = sequenceAllumee();
    GetParam().regler (horsPlage, true);
    GetParam().regler (borne, false);
    EXPECT_EQ (rendreAvec (horsPlage), rendreAvec (borne));
}

INSTANTIATE_TEST_SUITE_P (Sequenceur, Bornes, ::testing::Values (
    CasBorne { "gateBas",     [] (Reglages& r, bool h) { r.gate = h ? -50.0f : 5.0f; } },
    CasBorne { "gateHaut",    [] (Reglages& r, bool h) { r.gate = h ? 1e9f : 100.0f; } },
    CasBorne { "douceurBas",  [] (Reglages& r, bool h) { r.douceur = h ? -3.0f : 0.0f; } },
    CasBorne { "douceurHaut", [] (Reglages& r, bool h) { r.douceur = h ? 400.0f : 100.0f; } },
    CasBorne { "vitesseBas",  [] (Reglages& r, bool h) { r.vitesse = h ? -7 : 0; } },
    CasBorne { "vitesseHaut", [] (Reglages& r, bool h) { r.vitesse = h ? 1 << 30 : 3; } },
    CasBorne { "longueurBas", [] (Reglages& r, bool h) { r.longueur = h ? std::numeric_limits<int32_t>::min() : 1; } },
    CasBorne { "longueurHaut",[] (Reglages& r, bool h) { r.longueur = h ? 17 : 16; } },
    CasBorne { "drive",       [] (Reglages& r, bool h) { r.drive = h ? 250.0f : 100.0f; } },
    CasBorne { "crush",       [] (Reglages& r, bool h) { r.crush = h ? -1.0f : 0.0f; } },
    CasBorne { "eau",         [] (Reglages& r, bool h) { r.eau = h ? 1e30f : 100.0f; } },
    CasBorne { "robot",       [] (Reglages& r, bool h) { r.robot = h ? 1e9f : 100.0f; } },
    CasBorne { "ring",        [] (Reglages& r, bool h) { r.ring = h ? -20.0f : 0.0f; } },
    CasBorne { "mix",         [] (Reglages& r, bool h) { r.mix = h ? 130.0f : 100.0f; } },
    CasBorne { "sortie",      [] (Reglages& r, bool h) { r.sortie = h ? 40.0f : 12.0f; } }),
    [] (const auto& cas) { return std::string (cas.param.nom); });

// Valeurs non finies et extrêmes partout, hôte compris : la sortie reste finie.
TEST (Sequenceur, ReglagesNonFinisDonnentUneSortieFinie)
{
    const auto inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    MoteurVoix moteur;
    moteur.preparer (frequence, 2);
    Motif motif;
    motif[1].tape = tapeStop;
    motif[2].tape = tapeStart;
    moteur.ecrireMotif (motif);

    for (const auto valeur : { nan, inf, -inf, 1e30f, -1e30f })
        for (const auto position : { (double) nan, 1e300, -1e300, -3.0 })
        {
            Reglages r;
            r.sequence = true;
            r.drive = r.crush = r.eau = r.gate = r.douceur = r.mix = r.sortie = valeur;
            r.vitesse = std::numeric_limits<int32_t>::min();
            r.longueur = std::numeric_limits<int32_t>::max();
            Transport t;
            t.valide = t.enLecture = true;
            t.tempo = (double) valeur;
            t.position = position;
            std::vector<float> gauche = signaux::bruit (3000, 1u), droite = signaux::bruit (3000, 2u);
            float* p[] = { gauche.data(), droite.data() };
            moteur.traiter (p, 2, 3000, r, t);
            for (int i = 0; i < 3000; ++i)
                ASSERT_TRUE (std::isfinite (gauche[(size_t) i]) && std::isfinite (droite[(size_t) i]))
                    << valeur << " " << position;
            EXPECT_GE (moteur.pasCourant(), 0);
            EXPECT_LT (moteur.pasCourant(), 16);
        }
}
