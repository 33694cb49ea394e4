#include "Limiteur.h"
#include "Porte.h"
#include "Traitement.h"
#include "Voix.h"
#include "commun/VoixDemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// Ce qui suit le processeur dans le micro virtuel : le limiteur de crête vraie et la porte des
// pièces bruyantes, seuls puis dans le cycle entier (le processeur, ses personnages).

namespace
{
    constexpr double sr = 48000.0;
    constexpr double pi = 3.14159265358979323846;

    // La crête vraie comme un lecteur la mesure : suréchantillonnée 4× par un sinus cardinal
    // fenêtré de ±32 échantillons (Kaiser, β = 10), plus long que celui du limiteur.
    double creteVraieDb (const std::vector<float>& x)
    {
        constexpr int demi = 32;
        std::vector<std::vector<double>> phases (3, std::vector<double> (2 * demi));
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 2 * demi; ++j)
            {
                const auto tau = j - (demi - 1) - (k + 1) / 4.0;
                const auto u = tau / demi;
                const auto sinc = std::sin (pi * tau) / (pi * tau);
                phases[(size_t) k][(size_t) j] = std::abs (u) < 1.0 ? sinc * std::cyl_bessel_i (0.0, 10.0 * std::sqrt (1.0 - u * u)) / std::cyl_bessel_i (0.0, 10.0) : 0.0;
            }
        double crete = 0.0;
        const auto n = (int) x.size();
        for (int m = 0; m < n; ++m)
        {
            crete = std::max (crete, (double) std::abs (x[(size_t) m]));
            for (const auto& h : phases)
            {
                double y = 0.0;
                for (int j = 0; j < 2 * demi; ++j)
                    if (const auto i = m - (demi - 1) + j; i >= 0 && i < n)
                        y += h[(size_t) j] * x[(size_t) i];
                crete = std::max (crete, std::abs (y));
            }
        }
        return 20.0 * std::log10 (std::max (crete, 1e-12));
    }

    double rmsDb (const std::vector<float>& x, int debut, int fin)
    {
        double e = 0.0;
        for (int i = debut; i < fin; ++i)
            e += (double) x[(size_t) i] * x[(size_t) i];
        return 10.0 * std::log10 (std::max (e / std::max (1, fin - debut), 1e-30));
    }

    // Le limiteur seul, par blocs de bloc échantillons, canal par canal.
    std::vector<std::vector<float>> limiter (std::vector<std::vector<float>> canaux, int bloc)
    {
        micro::Limiteur limiteur;
        limiteur.preparer (sr, (int) canaux.size());
        const auto n = (int) canaux[0].size();
        for (int debut = 0; debut < n; debut += bloc)
        {
            float* p[2] {};
            for (size_t c = 0; c < canaux.size(); ++c)
                p[c] = canaux[c].data() + debut;
            limiteur.traiter (p, std::min (bloc, n - debut));
        }
        return canaux;
    }

    // Le cycle entier du micro virtuel, par quanta de 256, en mono.
    std::vector<float> passer (const std::vector<float>& entree, const char* personnage, bool porte, bool limiteur)
    {
        OndriseProcessor processeur;
        reglages::appliquerVoix (processeur, { {}, juce::String::fromUTF8 (personnage), {} });
        micro::Traitement traitement (processeur);
        traitement.reglerSuite (porte, limiteur);
        traitement.preparer (1, sr, 1024);
        std::vector<float> sortie (entree.size());
        constexpr int quantum = 256;
        for (size_t debut = 0; debut < entree.size(); debut += quantum)
        {
            const auto n = (int) std::min<size_t> (quantum, entree.size() - debut);
            const float* e[] = { entree.data() + debut };
            float* s[] = { sortie.data() + debut };
            traitement.traiter (e, 1, n, s, n);
        }
        return sortie;
    }

    // Une voix faite ici : des mots (une attaque de bruit de 15 ms, puis une voyelle à trois
    // formants), des silences, et une voyelle tenue trois secondes avec son vibrato et son
    // tremblement d'amplitude ; un bruit rose 30 dB sous elle d'un bout à l'autre.
    struct VoixBruitee
    {
        std::vector<float> signal;
        std::vector<std::pair<int, int>> mots;   // début, fin
        std::pair<int, int> tenue;
    };

    VoixBruitee voixBruitee()
    {
        VoixBruitee v;
        std::mt19937 alea (20261219);
        std::uniform_real_distribution<double> uniforme (-1.0, 1.0);
        std::vector<double> voix;
        const auto silence = [&] (double s) { voix.insert (voix.end(), (size_t) (s * sr), 0.0); };
        const auto voyelle = [&] (double s, double f0, double f1, double f2, bool tenue)
        {
            const auto debut = (int) voix.size(), n = (int) (s * sr);
            const auto consonne = tenue ? 0 : (int) (0.015 * sr);
            double phase = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const auto t = i / sr;
                const auto f = f0 * (1.0 + (tenue ? 0.01 * std::sin (2 * pi * 5.5 * t) : -0.08 * t));
                phase += 2 * pi * f / sr;
                double y = 0.0;
                for (int h = 1; f * h < 5000.0; ++h)
                {
                    const auto fh = f * h;
                    const auto poids = 1.0 / (1.0 + std::pow ((fh - f1) / 90.0, 2)) + 0.5 / (1.0 + std::pow ((fh - f2) / 120.0, 2))
                                       + 0.2 / (1.0 + std::pow ((fh - 2600.0) / 150.0, 2));
                    y += poids * std::sin (h * phase) / h;
                }
                const auto attaque = std::min (1.0, (i - consonne) / (0.02 * sr));
                const auto chute = std::min (1.0, (n - i) / (0.03 * sr));
                const auto tremblement = tenue ? std::pow (10.0, 3.0 / 20.0 * std::sin (2 * pi * 4.5 * t)) : 1.0;
                auto echantillon = i < consonne ? 0.8 * uniforme (alea) : 0.5 * y * attaque * chute * tremblement;
                if (i < consonne && i > consonne - 48)
                    echantillon *= (consonne - i) / 48.0;
                voix.push_back (echantillon);
            }
            if (tenue)
                v.tenue = { debut, (int) voix.size() };
            else
                v.mots.emplace_back (debut, (int) voix.size());
        };

        silence (1.0);
        const double f0[] = { 110, 180, 140, 220, 125, 160 }, f1[] = { 700, 400, 550, 300, 650, 450 }, f2[] = { 1200, 2100, 1700, 2300, 1000, 1900 };
        for (int k = 0; k < 6; ++k)
        {
            voyelle (0.3 + 0.05 * k, f0[k], f1[k], f2[k], false);
            silence (0.7 + 0.06 * k);
        }
        voyelle (3.0, 130, 650, 1100, true);
        silence (0.9);

        // La voix à −20 dBFS efficaces sur ses mots ; le bruit rose (filtre de Kellet) 30 dB dessous.
        double energie = 0.0;
        int dans = 0;
        for (const auto& [a, b] : v.mots)
            for (int i = a; i < b; ++i, ++dans)
                energie += voix[(size_t) i] * voix[(size_t) i];
        const auto gainVoix = std::pow (10.0, -20.0 / 20.0) / std::sqrt (energie / dans);
        std::vector<double> rose (voix.size());
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        double energieRose = 0.0;
        for (auto& r : rose)
        {
            const auto w = uniforme (alea);
            b0 = 0.99886 * b0 + w * 0.0555179; b1 = 0.99332 * b1 + w * 0.0750759; b2 = 0.96900 * b2 + w * 0.1538520;
            b3 = 0.86650 * b3 + w * 0.3104856; b4 = 0.55000 * b4 + w * 0.5329522; b5 = -0.7616 * b5 - w * 0.0168980;
            r = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
            b6 = w * 0.115926;
            energieRose += r * r;
        }
        const auto gainRose = std::pow (10.0, -50.0 / 20.0) / std::sqrt (energieRose / (double) rose.size());
        for (size_t i = 0; i < voix.size(); ++i)
            v.signal.push_back ((float) (gainVoix * voix[i] + gainRose * rose[i]));
        return v;
    }
}

// Sous le plafond, le limiteur rend l'entrée retardée de sa latence, au bit près, quel que soit le bloc.
TEST (LimiteurMicro, SousLePlafondLEntreeRetardeeAuBitPres)
{
    const auto n = 20000;
    std::vector<std::vector<float>> entree (2, std::vector<float> (n));
    for (int i = 0; i < n; ++i)
    {
        // −3 dBFS de crête vraie, deux canaux distincts.
        entree[0][(size_t) i] = 0.7f * (float) std::sin (2 * pi * 997.0 * i / sr);
        entree[1][(size_t) i] = 0.5f * (float) std::sin (2 * pi * 13001.0 * i / sr + 1.0);
    }
    const auto l = micro::Limiteur::latence();
    EXPECT_EQ (l, 48);
    for (const auto bloc : { 1, 17, 47, 48, 49, 1024, 8192 })
    {
        const auto sortie = limiter (entree, bloc);
        for (size_t c = 0; c < 2; ++c)
        {
            int differents = 0;
            for (int i = 0; i < l; ++i)
                differents += sortie[c][(size_t) i] != 0.0f;
            for (int i = l; i < n; ++i)
                differents += sortie[c][(size_t) i] != entree[c][(size_t) (i - l)];
            EXPECT_EQ (differents, 0) << "bloc " << bloc << ", canal " << c;
        }
    }
}

// Au-dessus du plafond : jamais plus de −1 dBFS en crête vraie, y compris entre les échantillons, et
// un son tenu reste près du plafond (le gain ne s'effondre pas).
TEST (LimiteurMicro, CreteVraieJamaisAuDessusDeMoinsUnDb)
{
    struct Cas
    {
        const char* nom;
        std::vector<std::vector<float>> signal;
        double creteMinDb;   // au moins ceci en sortie : le limiteur ne coupe pas plus qu'il ne faut
    };
    const auto n = 24000;
    // Suivi de silence : la fin du signal sort elle aussi du limiteur, et sa coupure brusque est
    // dans ce qu'il mesure.
    const auto fabriquer = [n] (auto f, int canaux = 1)
    {
        std::vector<std::vector<float>> s ((size_t) canaux, std::vector<float> (n + 256));
        for (int c = 0; c < canaux; ++c)
            for (int i = 0; i < n; ++i)
                s[(size_t) c][(size_t) i] = (float) f (c, i);
        return s;
    };
    const Cas cas[] = {
        // Échantillons à −3 dBFS, crête vraie à 0 dBFS entre eux.
        { "fs/4 à 45°", fabriquer ([] (int, int i) { return std::sin (pi / 2 * i + pi / 4); }), -1.3 },
        { "sinus 1 kHz à +6 dBFS", fabriquer ([] (int, int i) { return 2.0 * std::sin (2 * pi * 1000.0 * i / sr); }), -1.3 },
        { "carré 300 Hz à +6 dBFS", fabriquer ([] (int, int i) { return std::sin (2 * pi * 300.0 * i / sr) > 0 ? 2.0 : -2.0; }), -1.3 },
        { "impulsion isolée à +12 dBFS", fabriquer ([] (int, int i) { return i == 12000 ? 4.0 : 0.0; }), -1.3 },
        { "une crête à droite seulement", fabriquer ([] (int c, int i) { return c == 1 && i > 8000 && i < 8100 ? 1.5 * std::sin (0.3 * i) : 0.2 * std::sin (0.01 * i); }, 2), -1.6 },
        { "sinus 19 kHz à +3 dBFS", fabriquer ([] (int, int i) { return 1.41 * std::sin (2 * pi * 19000.0 * i / sr); }), -1.6 },
    };
    for (const auto& c : cas)
        for (const auto bloc : { 1, 256, 8192 })
        {
            const auto sortie = limiter (c.signal, bloc);
            double crete = -200.0;
            for (const auto& canal : sortie)
                crete = std::max (crete, creteVraieDb (canal));
            EXPECT_LE (crete, -1.0) << c.nom << ", bloc " << bloc;
            EXPECT_GE (crete, c.creteMinDb) << c.nom << ", bloc " << bloc;
        }
}

// Le micro entier : une voix poussée à +6 dBFS sort sous −1 dBFS en crête vraie avec chacun des
// personnages qui la font monter ; à −20 dBFS, elle sort au bit près comme sans limiteur.
TEST (TraitementMicro, LimiteurSurLaVoix)
{
    const auto voix = voixDemo48k();
    ASSERT_FALSE (voix.empty()) << "voix-demo.wav absente à côté des tests";
    const auto crete = std::abs (*std::max_element (voix.begin(), voix.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
    const auto aNiveau = [&] (double db)
    {
        std::vector<float> v (voix.size());
        const auto g = (float) (std::pow (10.0, db / 20.0) / crete);
        std::transform (voix.begin(), voix.end(), v.begin(), [g] (float x) { return g * x; });
        return v;
    };
    const auto forte = aNiveau (6.0), douce = aNiveau (-20.0);
    const auto l = (size_t) micro::Limiteur::latence();
    for (const auto* personnage : { "Robot", "Extraterrestre", "Sous l'eau", "Normal" })
    {
        const auto limitee = passer (forte, personnage, false, true);
        const auto libre = passer (forte, personnage, false, false);
        EXPECT_GT (creteVraieDb (libre), 0.0) << personnage << " : la voix forte devait dépasser";
        EXPECT_LE (creteVraieDb (limitee), -1.0) << personnage;

        const auto avec = passer (douce, personnage, false, true);
        const auto sans = passer (douce, personnage, false, false);
        ASSERT_LT (creteVraieDb (sans), -1.5) << personnage;
        size_t differents = 0;
        for (size_t i = 0; i + l < avec.size(); ++i)
            differents += avec[i + l] != sans[i];
        EXPECT_EQ (differents, 0u) << personnage;
    }
}

// La porte sur une voix bruitée : les silences au moins 20 dB plus bas, les 5 premières millisecondes
// de chaque mot à 1 dB près de la sortie sans porte, la voyelle tenue intacte d'un bout à l'autre.
TEST (TraitementMicro, PorteSurUneVoixBruitee)
{
    const auto v = voixBruitee();
    const auto latence = 2048;
    const auto cinqMs = (int) (0.005 * sr);
    for (const auto* personnage : { "Robot", "Démon", "Normal" })
    {
        const auto sans = passer (v.signal, personnage, false, false);
        const auto avec = passer (v.signal, personnage, true, false);
        for (size_t k = 0; k < v.mots.size(); ++k)
        {
            const auto debut = v.mots[k].first + latence;
            EXPECT_NEAR (rmsDb (avec, debut, debut + cinqMs), rmsDb (sans, debut, debut + cinqMs), 1.0) << personnage << ", mot " << k;
            // Le silence qui suit, passé la tenue de la porte et sa fermeture.
            const auto finMot = v.mots[k].second + latence;
            const auto suivant = (k + 1 < v.mots.size() ? v.mots[k + 1].first : v.tenue.first) + latence;
            const auto ecart = rmsDb (sans, finMot + (int) (0.3 * sr), suivant - (int) (0.02 * sr))
                               - rmsDb (avec, finMot + (int) (0.3 * sr), suivant - (int) (0.02 * sr));
            EXPECT_GE (ecart, 20.0) << personnage << ", silence après le mot " << k;
        }
        int differents = 0;
        for (int i = v.tenue.first + latence; i < v.tenue.second + latence; ++i)
            differents += avec[(size_t) i] != sans[(size_t) i];
        EXPECT_EQ (differents, 0) << personnage << " : la porte a bougé pendant la voyelle tenue";
    }
}
