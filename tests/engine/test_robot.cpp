#include "Analyse.h"
#include "commun/CompteurAllocations.h"
#include "commun/Signaux.h"
#include "engine/textures/RingMod.h"
#include "engine/MoteurVoix.h"
#include "engine/maths/Pi.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double frequence = 44100.0;
    constexpr int latence = 2048;

    std::vector<float> passer (MoteurVoix& moteur, std::vector<float> x, const Reglages& r, int bloc = 512)
    {
        for (int debut = 0; debut < (int) x.size(); debut += bloc)
        {
            float* canaux[] = { x.data() + debut };
            moteur.traiter (canaux, 1, std::min (bloc, (int) x.size() - debut), r, Transport {});
        }
        return x;
    }

    std::vector<float> voixAvecSouffle (double f0, int longueur)
    {
        return analyse::voix (f0, frequence, longueur, 3u);
    }

    Reglages robotPlein()
    {
        Reglages r;
        r.robot = 100.0f;
        r.noteRobot = 45.0f;   // 110 Hz
        return r;
    }
}

// Robot à 100 % : la sortie chante à 110 Hz quelle que soit la hauteur de la voix, avec ses formants.
TEST (Robot, ChanteSurSaNoteAvecLEnveloppeDeLaVoix)
{
    for (const auto f0 : { 150.0, 196.0, 98.0 })
    {
        MoteurVoix moteur;
        moteur.preparer (frequence, 1);
        const auto y = passer (moteur, voixAvecSouffle (f0, 3 * 44100), robotPlein());

        EXPECT_NEAR (analyse::fondamental (y, 66150, 16384, frequence, 60.0, 500.0), 110.0, 1.0) << f0 << " Hz";

        // Le premier formant de la voix (700 Hz) porte l'harmonique la plus forte du robot.
        const auto spectre = analyse::spectre (y, 66150, 32768, frequence);
        auto plusFort = 0;
        auto niveauFort = -1e9;
        for (int p = 1; p <= 40; ++p)
        {
            const auto niveau = spectre.niveauDb (p * 110.0 - 20.0, p * 110.0 + 20.0);
            if (niveau > niveauFort)
            {
                niveauFort = niveau;
                plusFort = p;
            }
        }
        EXPECT_NEAR (plusFort * 110.0, 700.0, 110.0) << f0 << " Hz";
        // Le creux entre le deuxième et le troisième formant reste un creux.
        EXPECT_LT (spectre.niveauDb (1850.0, 2000.0), niveauFort - 15.0) << f0 << " Hz";
    }
}

// Séquenceur allumé, un pas à +12 : le robot monte d'une octave pendant ce pas, à la sortie
// retardée de N.
TEST (Robot, LaNoteDuPasTransposeLeRobot)
{
    MoteurVoix moteur;
    moteur.preparer (frequence, 1);
    for (int k = 0; k < nombrePas; ++k)
        moteur.ecrirePas (k, { true, k % 2 == 0 ? 12 : 0, 0 });

    auto r = robotPlein();
    r.sequence = true;
    r.vitesse = 0;      // une noire : 0,5 s à 120 BPM, hôte arrêté
    r.longueur = 2;
    r.gate = 100.0f;
    const auto y = passer (moteur, voixAvecSouffle (150.0, 3 * 44100), r);

    // Pas 2 (+12) puis pas 3 (0), mesurés au milieu, décalés de la latence.
    const auto debutPas2 = 44100 + latence + 4410, debutPas3 = 66150 + latence + 4410;
    EXPECT_NEAR (analyse::fondamental (y, debutPas2, 12000, frequence, 150.0, 400.0), 220.0, 2.0);
    EXPECT_NEAR (analyse::fondamental (y, debutPas3, 12000, frequence, 60.0, 160.0), 110.0, 1.0);
}

// Ring Mod à 100 % et 20 Hz sur une tension continue : √2 sin, 40 changements de signe par seconde.
TEST (RingMod, TremoloA20Hz)
{
    MoteurVoix moteur;
    moteur.preparer (frequence, 1);
    Reglages r;
    r.ring = 100.0f;
    r.freqRing = 20.0f;
    const auto y = passer (moteur, std::vector<float> (3 * 44100, 0.5f), r);

    EXPECT_NEAR (analyse::changementsDeSigne (y, 44100, 44100), 40, 1);
    auto crete = 0.0f;
    for (int i = 44100; i < 88200; ++i)
        crete = std::max (crete, std::abs (y[(size_t) i]));
    // La compensation de niveau suit la puissance sur 300 ms : à 40 Hz d'ondulation de puissance,
    // son gain ondule d'environ 1/(2π·40·0,3) / 2 ≈ 0,7 %, d'où 1 % de marge sur la crête.
    EXPECT_NEAR (crete, 0.5f * std::sqrt (2.0f), 0.01f * 0.5f * std::sqrt (2.0f));
}

TEST (RingMod, AZeroLaVoixEstIntacte)
{
    MoteurVoix moteur;
    moteur.preparer (frequence, 1);
    Reglages r;
    r.freqRing = 1234.0f;
    const auto x = voixAvecSouffle (150.0, 20000);
    const auto y = passer (moteur, x, r);
    for (size_t i = latence; i < x.size(); ++i)
        ASSERT_EQ (y[i], x[i - latence]) << i;
}

// Le facteur suit sa formule : (s r + 1 − r) / √(r²/2 + (1 − r)²), bornes de fréquence comprises.
TEST (RingMod, FacteurSelonLaQuantite)
{
    struct Cas { float reglee, appliquee, quantite; };
    for (const auto cas : { Cas { 440.0f, 440.0f, 0.5f }, Cas { 440.0f, 440.0f, 1.0f }, Cas { 1.0f, 20.0f, 0.5f },
                            Cas { 1e6f, 5000.0f, 0.5f }, Cas { 300.0f, 300.0f, 0.0f } })
    {
        RingMod ringMod;
        ringMod.preparer (frequence);
        const auto r = (double) cas.quantite;
        for (int n = 1; n <= 4000; ++n)
        {
            const auto s = std::sin (2.0 * constantes::pi * cas.appliquee * n / frequence);
            const auto attendu = (s * r + (1.0 - r)) / std::sqrt (0.5 * r * r + (1.0 - r) * (1.0 - r));
            ASSERT_NEAR (ringMod.facteur (cas.reglee, cas.quantite), attendu, 1e-4) << cas.reglee << " Hz, n = " << n;
        }
    }
    EXPECT_NEAR (RingMod::facteurPour (1.0f, 0.5f), 1.0f / 0.6124f, 1e-3f);
}

TEST (CheminSpectral, TraiterNAlloueRienRobotHauteurFormant)
{
    if (! CompteurAllocations::disponible())
        GTEST_SKIP() << "compteur indisponible sous sanitizer";

    MoteurVoix moteur;
    moteur.preparer (frequence, 2);
    Reglages r = robotPlein();
    r.pitch = -7.0f;
    r.formant = 5.0f;
    r.ring = 60.0f;
    auto gauche = voixAvecSouffle (150.0, 44100), droite = voixAvecSouffle (190.0, 44100);
    float* premier[] = { gauche.data(), droite.data() };
    moteur.traiter (premier, 2, 512, r, Transport {});

    const CompteurAllocations compteur;
    for (int debut = 512; debut + 441 <= 44100; debut += 441)
    {
        float* bloc[] = { gauche.data() + debut, droite.data() + debut };
        moteur.traiter (bloc, 2, 441, r, Transport {});
    }
    EXPECT_EQ (compteur.nombre(), 0u);
}

// Silence, tension continue, bruit à pleine échelle, carré écrêté : jamais de NaN ni d'infini.
TEST (CheminSpectral, SortieFinieSurSignauxExtremes)
{
    const auto longueur = 30000;
    std::vector<float> carre ((size_t) longueur);
    for (int i = 0; i < longueur; ++i)
        carre[(size_t) i] = std::sin (2.0 * constantes::pi * 110.0 * i / frequence) >= 0.0 ? 1.0f : -1.0f;
    const std::pair<const char*, std::vector<float>> signauxExtremes[] = {
        { "silence", std::vector<float> ((size_t) longueur, 0.0f) },
        { "continu", std::vector<float> ((size_t) longueur, 1.0f) },
        { "bruit", signaux::bruit (longueur, 9u, 1.0f) },
        { "carré", carre } };

    for (const auto& [nom, x] : signauxExtremes)
        for (const auto pitch : { 12.0f, -12.0f })
        {
            MoteurVoix moteur;
            moteur.preparer (frequence, 1);
            Reglages r = robotPlein();
            r.pitch = pitch;
            r.formant = -pitch;
            r.ring = 100.0f;
            const auto y = passer (moteur, x, r);
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_TRUE (std::isfinite (y[i])) << nom << ", " << pitch << ", échantillon " << i;
        }
}

// Engager la hauteur ou le robot en cours de route : ni clic (aucun pas d'un échantillon au suivant
// au-delà de la pente d'une sinusoïde à 1 kHz d'amplitude 1), ni saut de niveau (valeur efficace
// par tranches de 20 ms). Pendant le fondu d'engagement, le chemin direct et le chemin décalé, dont
// la hauteur glisse, battent entre eux : une tranche y perd jusqu'à 7 dB (mesuré), d'où 10 dB ;
// un gain d'égalisation emballé en donnerait 12.
TEST (CheminSpectral, EngagementSansClicNiSautDeNiveau)
{
    auto hauteur = Reglages {};
    hauteur.pitch = 7.0f;
    const std::pair<const char*, Reglages> cas[] = { { "pitch +7", hauteur }, { "robot", robotPlein() } };
    for (const auto& [nom, reglages] : cas)
    {
        MoteurVoix moteur;
        moteur.preparer (frequence, 1);
        auto x = voixAvecSouffle (150.0, 2 * 44100);
        for (int debut = 0; debut < (int) x.size(); debut += 441)
        {
            float* canaux[] = { x.data() + debut };
            moteur.traiter (canaux, 1, 441, debut < 44100 ? Reglages {} : reglages, Transport {});
        }

        const auto penteMax = 2.0 * constantes::pi * 1000.0 / frequence;
        for (size_t i = 44100; i < x.size(); ++i)
            ASSERT_LT (std::abs (x[i] - x[i - 1]), penteMax) << nom << ", échantillon " << i;

        const auto tranche = 882;
        for (int debut = 44100 - 5 * tranche; debut + 2 * tranche <= (int) x.size(); debut += tranche)
        {
            const auto avant = signaux::rms (x, debut, tranche), apres = signaux::rms (x, debut + tranche, tranche);
            ASSERT_LT (std::abs (signaux::decibels (apres / avant)), 10.0) << nom << ", tranche à " << debut;
        }
    }
}

// Au repos, le moteur ne calcule aucune trame ; à la reprise, il attend que l'addition-recouvrement
// soit pleine avant d'ouvrir le fondu. Le creux d'engagement (tranches de 20 ms autour du moment où
// la hauteur ou le robot s'engage, rapportées aux mêmes tranches de l'entrée retardée) n'est pas
// plus profond qu'avec des trames calculées sans cesse (mesuré : −4,4 contre −10,4 dB à +7, −3,3
// contre −3,8 dB pour le robot : le fondu, retardé, passe d'un chemin plein à l'autre).
TEST (CheminSpectral, EngagerDepuisLeReposSansCreuxPlusProfond)
{
    auto hauteur = Reglages {};
    hauteur.pitch = 7.0f;
    const std::pair<const char*, Reglages> cas[] = { { "pitch +7", hauteur }, { "robot", robotPlein() } };
    for (const auto& [nom, reglages] : cas)
    {
        const auto x = voixAvecSouffle (150.0, 2 * 44100);
        double creux[2] = {};
        for (const auto toujours : { false, true })
        {
            MoteurVoix moteur;
            moteur.calculerToujoursLesTrames (toujours);
            moteur.preparer (frequence, 1);
            auto y = x;
            for (int debut = 0; debut < (int) y.size(); debut += 441)
            {
                float* canaux[] = { y.data() + debut };
                moteur.traiter (canaux, 1, 441, debut < 44100 ? Reglages {} : reglages, Transport {});
            }

            const auto tranche = 882;
            auto pire = 0.0;
            for (int debut = 44100 - 5 * tranche; debut + tranche <= 44100 + 25 * tranche; debut += tranche)
            {
                const auto niveau = signaux::decibels (signaux::rms (y, debut, tranche) / signaux::rms (x, debut - latence, tranche));
                pire = std::min (pire, niveau);
            }
            creux[toujours ? 1 : 0] = pire;
        }
        EXPECT_GE (creux[0], creux[1]) << nom;
    }
}

// Revenu au repos, le moteur rend de nouveau l'entrée retardée, au bit près, et le réengager
// redonne la quinte.
TEST (CheminSpectral, RetourAuReposPuisReprise)
{
    auto hauteur = Reglages {};
    hauteur.pitch = 7.0f;
    const auto x = voixAvecSouffle (150.0, 4 * 44100);
    MoteurVoix moteur;
    moteur.preparer (frequence, 1);
    auto y = x;
    for (int debut = 0; debut < (int) y.size(); debut += 441)
    {
        float* canaux[] = { y.data() + debut };
        const auto engage = debut < 44100 || debut >= 3 * 44100;
        moteur.traiter (canaux, 1, 441, engage ? hauteur : Reglages {}, Transport {});
    }

    // Une seconde après avoir relâché la hauteur, le fondu est retombé sous −120 dB : sortie = entrée.
    for (int i = 2 * 44100; i < 3 * 44100; ++i)
        ASSERT_EQ (y[(size_t) i], x[(size_t) (i - latence)]) << "échantillon " << i;

    EXPECT_NEAR (analyse::fondamental (y, 3 * 44100 + 22050, 16384, frequence, 60.0, 500.0),
                 150.0 * std::exp2 (7.0 / 12.0), 2.0);
}

// Une voix mono sur une piste stéréo : le second canal reprend la trame du premier au lieu de la
// recalculer, et chaque canal sort au bit près ce que le moteur en mono en fait. Quand les canaux
// divergent, ce qui est sorti jusque-là n'a pas bougé ; ensuite, ils se décident ensemble.
TEST (CheminSpectral, CanauxJumeauxCommeEnMono)
{
    auto hauteur = Reglages {};
    hauteur.pitch = 7.0f;
    const auto voix = voixAvecSouffle (150.0, 2 * 44100);
    constexpr size_t divergence = 44100;
    auto divergente = voix;
    for (size_t i = divergence; i < divergente.size(); ++i)
        divergente[i] *= 0.5f;

    MoteurVoix mono;
    mono.preparer (frequence, 1);
    const auto attendu = passer (mono, voix, hauteur);

    for (const auto& [second, jusqua] : { std::pair<const std::vector<float>*, size_t> { &voix, voix.size() }, { &divergente, divergence } })
    {
        MoteurVoix stereo;
        stereo.preparer (frequence, 2);
        auto gauche = voix, droite = *second;
        for (int debut = 0; debut < (int) gauche.size(); debut += 512)
        {
            float* canaux[] = { gauche.data() + debut, droite.data() + debut };
            stereo.traiter (canaux, 2, std::min (512, (int) gauche.size() - debut), hauteur, Transport {});
        }
        for (size_t i = 0; i < jusqua; ++i)
        {
            ASSERT_EQ (gauche[i], attendu[i]) << "échantillon " << i;
            ASSERT_EQ (droite[i], attendu[i]) << "échantillon " << i;
        }
    }
}
