#include "Analyse.h"
#include "Hauteur.h"
#include "engine/maths/Pi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// Le suivi de hauteur des mesures : la bonne octave sur des sons dont la réponse se calcule.
namespace
{
    double cents (double f, double reference) { return 1200.0 * std::log2 (f / reference); }

    // Un son harmonique de fondamental f0 : amplitudes[p − 1] au partiel p, phases éparpillées.
    std::vector<float> harmonique (double f0, double fs, double secondes, const std::vector<double>& amplitudes)
    {
        std::vector<float> x ((size_t) std::lround (secondes * fs));
        for (size_t p = 1; p <= amplitudes.size() && p * f0 < 0.5 * fs; ++p)
            for (size_t i = 0; i < x.size(); ++i)
                x[i] += (float) (0.1 * amplitudes[p - 1] * std::sin (2.0 * constantes::pi * p * f0 * (double) i / fs + 0.7 * p * p));
        return x;
    }

    struct Cas
    {
        const char* nom;
        double f0, fs;
        std::vector<double> amplitudes;
        double attendu;   // en multiple de f0
    };
}

// La période est le plus court retard où tout le son se répète : un deuxième harmonique plus fort
// que le fondamental, un fondamental faible ou absent ne changent pas l'octave tant que les
// harmoniques impairs la portent ; sans eux (pairs seuls, fondamental 30 dB sous eux) le son se
// répète presque à la demi-période et se lit à l'octave du dessus.
TEST (Hauteur, LaBonneOctave)
{
    const std::vector<double> pairs { 0.03, 1, 0, 1, 0, 1, 0, 1, 0, 1 };
    const std::vector<Cas> cas {
        { "sinus 60 Hz", 60.0, 48000.0, { 1 }, 1.0 },
        { "sinus 441 Hz", 441.0, 48000.0, { 1 }, 1.0 },
        { "sinus 1990 Hz", 1990.0, 48000.0, { 1 }, 1.0 },
        { "sinus 1000 Hz a 192 kHz", 1000.0, 192000.0, { 1 }, 1.0 },
        { "deuxieme harmonique 10 dB au-dessus, 330 Hz", 330.0, 48000.0, { 0.32, 1, 0.5, 0.3, 0.2 }, 1.0 },
        { "deuxieme harmonique 10 dB au-dessus, 82 Hz", 82.0, 44100.0, { 0.32, 1, 0.5, 0.3, 0.2, 0.1 }, 1.0 },
        { "fondamental a -30 dB, 150 Hz", 150.0, 48000.0, { 0.03, 1, 1, 1, 1, 1, 1, 1 }, 1.0 },
        { "fondamental absent, 220 Hz a 176,4 kHz", 220.0, 176400.0, { 0, 1, 1, 1, 1, 1 }, 1.0 },
        { "pairs seuls, 247 Hz", 247.0, 48000.0, pairs, 2.0 },
        { "pairs seuls, 520 Hz", 520.0, 48000.0, pairs, 2.0 },
    };
    for (const auto& c : cas)
    {
        const auto x = harmonique (c.f0, c.fs, 0.5, c.amplitudes);
        const auto trames = hauteur::suivre (x, c.fs);
        ASSERT_FALSE (trames.empty()) << c.nom;
        auto voisees = 0;
        for (const auto& t : trames)
            voisees += t.voisee ? 1 : 0;
        EXPECT_EQ (voisees, (int) trames.size()) << c.nom;
        // Un son strictement périodique : l'interpolation du creux le situe à quelques cents près,
        // bien en deçà des 25 cents que les grilles tolèrent.
        EXPECT_NEAR (cents (hauteur::mediane (trames), c.attendu * c.f0), 0.0, 3.0) << c.nom;
    }
}

// Des voyelles harmoniques du grave à l'aigu d'une voix, et une voix glottique avec vibrato.
TEST (Hauteur, VoyellesEtVoix)
{
    for (const auto f0 : { 80.0, 150.0, 330.0, 660.0, 1000.0 })
    {
        const auto x = analyse::harmonique (f0, 48000.0, 24000, [] (double f) { return 1.0 / (1.0 + f / 700.0); });
        EXPECT_NEAR (cents (hauteur::f0 (x, 48000.0), f0), 0.0, 3.0) << f0;
    }
    // Le vibrato (quelques dizaines de cents) se moyenne dans la médiane.
    for (const auto f0 : { 110.0, 220.0, 390.0 })
        EXPECT_NEAR (cents (hauteur::f0 (analyse::voix (f0, 48000.0, 48000), 48000.0), f0), 0.0, 20.0) << f0;
}

// Le bruit et le silence ne sont pas voisés.
TEST (Hauteur, NiBruitNiSilence)
{
    std::mt19937 hasard (3);
    std::normal_distribution<float> normale (0.0f, 0.1f);
    std::vector<float> bruit (48000);
    for (auto& v : bruit)
        v = normale (hasard);
    const auto trames = hauteur::suivre (bruit, 48000.0);
    auto voisees = 0;
    for (const auto& t : trames)
        voisees += t.voisee ? 1 : 0;
    EXPECT_LE (voisees, (int) trames.size() / 20);
    EXPECT_EQ (hauteur::f0 (std::vector<float> (48000, 0.0f), 48000.0), 0.0);
}

// Deux sinusoïdes d'amplitudes connues : leurs niveaux et leur écart, au dixième de dB (le
// festonnement de Blackman-Harris entre deux demi-cases, interpolé, est bien plus petit).
TEST (Hauteur, NiveauDesPartiels)
{
    std::vector<float> x (32768);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (0.5 * std::sin (2.0 * constantes::pi * 440.0 * (double) i / 48000.0)
                        + 0.05 * std::sin (2.0 * constantes::pi * 1322.7 * (double) i / 48000.0 + 1.0));
    const auto haut = hauteur::partiels (x, 0, 32768, 48000.0, 1322.7);
    EXPECT_NEAR (haut.proche.niveauDb, 20.0 * std::log10 (0.05), 0.1);
    EXPECT_NEAR (haut.proche.frequence, 1322.7, 0.2);
    EXPECT_NEAR (haut.plusFort.niveauDb, 20.0 * std::log10 (0.5), 0.1);
    EXPECT_NEAR (haut.plusFort.frequence, 440.0, 0.2);
    EXPECT_NEAR (haut.procheSurPlusFortDb(), -20.0, 0.1);
    EXPECT_NEAR (haut.plusFortAilleurs.frequence, 440.0, 0.2);
    const auto bas = hauteur::partiels (x, 0, 32768, 48000.0, 440.0);
    EXPECT_NEAR (bas.plusFortAilleurs.frequence, 1322.7, 0.2);
    EXPECT_NEAR (bas.plusFortAilleurs.niveauDb, 20.0 * std::log10 (0.05), 0.1);
    // Rien entre eux : à 2 kHz, sous les lobes secondaires de la fenêtre (−92 dB du plus faible).
    EXPECT_LE (hauteur::partiels (x, 0, 32768, 48000.0, 2000.0).proche.niveauDb, 20.0 * std::log10 (0.05) - 80.0);
}
