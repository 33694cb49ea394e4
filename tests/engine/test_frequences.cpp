#include "Attaques.h"
#include "Hauteur.h"
#include "engine/MoteurVoix.h"
#include "engine/maths/Pi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

// Une voix transposée tombe sur sa note à toutes les fréquences d'échantillonnage courantes.
namespace
{
    // La voyelle « a » des mesures, sans vibrato : la même somme de partiels jusqu'à Nyquist, mais
    // périodique, si bien qu'un nombre entier de périodes tombant sur un nombre entier
    // d'échantillons (au plus 0,1 s pour un f0 en dizaines de hertz) se calcule une fois et se
    // répète, au lieu de chaque partiel sur toute la durée (mille partiels à 192 kHz).
    std::vector<float> voyelle (double f0, double fs, int n)
    {
        auto periodes = 1;
        while (std::abs (periodes * fs / f0 - std::round (periodes * fs / f0)) > 1e-6)
            ++periodes;
        const auto longueur = (int) std::lround (periodes * fs / f0);
        std::vector<double> motif ((size_t) longueur, 0.0);
        for (int p = 1; p * f0 < 0.5 * fs; ++p)
        {
            const auto a = attaques::enveloppeA (p * f0);
            for (int i = 0; i < longueur; ++i)
                motif[(size_t) i] += a * std::sin (2.0 * constantes::pi * std::fmod ((double) p * periodes * i / longueur, 1.0) + 0.7 * p * p);
        }
        auto crete = 0.0;
        for (const auto v : motif)
            crete = std::max (crete, std::abs (v));
        std::vector<float> x ((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = (float) (0.5 * motif[(size_t) (i % longueur)] / crete);
        return x;
    }

    // La hauteur est lue sur les 0,2 s qui suivent la latence et le début de la voix (0,25 s).
    int etabli (double fs)
    {
        MoteurVoix moteur;
        moteur.preparer (fs, 1);
        return moteur.latence() + (int) (0.25 * fs);
    }

    double hauteurRendue (std::vector<float> x, double fs, float pitch, int debutLecture)
    {
        MoteurVoix moteur;
        moteur.preparer (fs, 1);
        Reglages r;
        r.pitch = pitch;
        const auto n = (int) x.size();
        for (int debut = 0; debut < n; debut += 512)
        {
            float* canaux[] = { x.data() + debut };
            moteur.traiter (canaux, 1, std::min (512, n - debut), r, {});
        }
        hauteur::Reglage lecture;
        lecture.sautMs = 20.0;
        return hauteur::f0 ({ x.begin() + debutLecture, x.end() }, fs, lecture);
    }

    const float pitchs[] = { -7.0f, -5.0f, 5.0f, 7.0f, 12.0f };

    // Chaque pitch sur chaque f0, à la fréquence du test.
    void verifierLaTable (double fs, std::initializer_list<double> f0s)
    {
        const auto debutLecture = etabli (fs);
        const auto n = debutLecture + (int) (0.2 * fs);
        for (const auto f0 : f0s)
        {
            const auto x = voyelle (f0, fs, n);
            for (const auto pitch : pitchs)
            {
                const auto attendu = f0 * std::exp2 (pitch / 12.0);
                const auto lu = hauteurRendue (x, fs, pitch, debutLecture);
                EXPECT_NEAR (lu > 0.0 ? 1200.0 * std::log2 (lu / attendu) : 1.0e9, 0.0, 25.0)
                    << "f0 " << f0 << " Hz, pitch " << pitch << " : lu " << lu << " Hz, attendu " << attendu << " Hz";
            }
        }
    }

    class Frequences : public ::testing::TestWithParam<double> {};
}

// À 176,4 et 192 kHz, une trame de 4096 points avait des cases de 43 à 47 Hz : les harmoniques
// d'une voix d'homme (80 à 140 Hz) ne s'y séparaient plus, et la voix sortait à des centaines de
// cents de sa note ; à 64 et 128 kHz, une trame de 32 ms sortait le « a » à 80 Hz muet ou à
// l'octave. 25 cents : la note juste à un quart de demi-ton ; le suivi lit une voyelle
// tenue à mieux que le cent. Des voix d'homme, la plus grave d'abord, à une voix de femme.
TEST_P (Frequences, LaVoixTombeSurSaNote)
{
    verifierLaTable (GetParam(), { 80.0, 100.0, 120.0, 140.0, 160.0, 200.0 });
}

// La table entière, de 10 en 10 Hz (hors de la CI) :
//   build/tests/tests_engine --gtest_also_run_disabled_tests --gtest_filter='*TouteLaTable*'
TEST_P (Frequences, DISABLED_TouteLaTable)
{
    verifierLaTable (GetParam(), { 80.0, 90.0, 100.0, 110.0, 120.0, 130.0, 140.0, 150.0, 160.0, 170.0, 180.0, 190.0, 200.0 });
}

INSTANTIATE_TEST_SUITE_P (Voix, Frequences, ::testing::Values (44100.0, 48000.0, 64000.0, 88200.0, 96000.0, 128000.0, 176400.0, 192000.0),
                          [] (const ::testing::TestParamInfo<double>& cas) { return std::to_string ((int) cas.param) + "Hz"; });
