#include "TransformeeNormalisee.h"
#include "engine/maths/Pi.h"
#include "engine/spectral/EstimateurEnveloppe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // L'estimateur sur l'une ou l'autre paire de transformées, FFTW ou normalisée : l'échelle
    // mesurée les rend équivalentes.
    struct Estimateur
    {
        explicit Estimateur (Transformee::Fabrique fabrique, double sampleRate = 44100.0, int ordre = 11)
            : taille (1 << ordre)
        {
            estimateur.preparer (ordre, sampleRate, fabrique);
            enveloppe.assign ((size_t) (taille / 2 + 1), 0.0f);
        }

        int cases() const { return taille / 2 + 1; }

        void estimer (const std::vector<float>& magnitudes, float f0 = 0.0f)
        {
            estimateur.estimer (magnitudes.data(), enveloppe.data(), f0);
        }

        // Un log-spectre en cosinus de période N / n0 cases : un seul pic cepstral, en n0.
        std::vector<float> picCepstral (int n0, float amplitude = 0.5f) const
        {
            std::vector<float> m ((size_t) cases());
            for (int k = 0; k < cases(); ++k)
                m[(size_t) k] = std::exp (amplitude * (float) std::cos (2.0 * constantes::pi * k * n0 / taille));
            return m;
        }

        int taille;
        EstimateurEnveloppe estimateur;
        std::vector<float> enveloppe;
    };

    class Enveloppe : public ::testing::TestWithParam<Transformee::Fabrique> {};

    std::string nomRealisation (const ::testing::TestParamInfo<Transformee::Fabrique>& info)
    {
        return info.param == nullptr ? "fftw" : "normalisee";
    }
}

TEST_P (Enveloppe, CoupureDonneeParLeFondamental)
{
    Estimateur e (GetParam());
    const std::vector<float> plat ((size_t) e.cases(), 1.0f);
    const std::pair<float, int> cas[] = { { 110.0f, 200 }, { 1000.0f, 24 }, { 20.0f, 512 } };
    for (const auto& [f0, coupure] : cas)
    {
        e.estimer (plat, f0);
        EXPECT_EQ (e.estimateur.coupure(), coupure) << f0 << " Hz";
    }
}

// La plage de recherche couvre 700 à 70 Hz : un pic juste dedans est trouvé, juste dehors non.
TEST_P (Enveloppe, RechercheDeLaPeriode)
{
    struct Cas { double sampleRate; int ordre; int bas, haut, parDefaut; };
    for (const auto cas : { Cas { 44100.0, 11, 63, 630, 66 }, Cas { 96000.0, 12, 137, 1371, 144 } })
    {
        Estimateur e (GetParam(), cas.sampleRate, cas.ordre);
        EXPECT_EQ (e.estimateur.plageRecherche(), std::make_pair (cas.bas, cas.haut));

        const std::pair<int, int> pics[] = { { cas.bas - 1, cas.parDefaut }, { cas.bas, cas.bas / 2 },
                                             { cas.haut, cas.haut / 2 }, { cas.haut + 1, cas.parDefaut } };
        for (const auto& [n0, coupure] : pics)
        {
            e.estimer (e.picCepstral (n0));
            EXPECT_EQ (e.estimateur.coupure(), coupure) << cas.sampleRate << " Hz, pic en " << n0;
        }
    }
}

TEST_P (Enveloppe, PicCepstralA200DonneCoupure100)
{
    Estimateur e (GetParam());
    e.estimer (e.picCepstral (200));
    EXPECT_EQ (e.estimateur.coupure(), 100);

    // Sous le seuil de 0,06, le pic n'est pas une période : coupure par défaut.
    e.estimer (e.picCepstral (200, 0.1f));
    EXPECT_EQ (e.estimateur.coupure(), 66);
}

TEST_P (Enveloppe, SpectreNulDonneLePlancher)
{
    Estimateur e (GetParam());
    e.estimer (std::vector<float> ((size_t) e.cases(), 0.0f));
    const auto plancher = std::log (1e-9f);
    for (int k = 0; k < e.cases(); ++k)
        ASSERT_NEAR (e.enveloppe[(size_t) k], plancher, 1e-4f) << k;
    EXPECT_EQ (e.estimateur.raffinements(), 0);
}

// Un spectre lisse est déjà couvert par le premier lissage : pas de raffinement, et
// l'enveloppe le reproduit.
TEST_P (Enveloppe, SpectreDejaCouvertSansRaffinement)
{
    Estimateur e (GetParam());
    const auto lisse = e.picCepstral (5, 1.0f);
    e.estimer (lisse);
    EXPECT_EQ (e.estimateur.raffinements(), 0);
    for (int k = 0; k < e.cases(); ++k)
        ASSERT_NEAR (e.enveloppe[(size_t) k], std::log (lisse[(size_t) k]), 1e-3f) << k;
}

// Sur un peigne harmonique, l'enveloppe est relevée jusqu'à passer sur les pics à 0,23 néper près,
// et suit la forme du formant.
TEST_P (Enveloppe, EnveloppePasseSurLesHarmoniques)
{
    Estimateur e (GetParam());
    const auto sr = 44100.0, f0 = 110.0;
    std::vector<float> m ((size_t) e.cases(), 1e-3f);
    const auto formant = [] (double f) { return std::exp (-std::pow ((f - 800.0) / 400.0, 2.0)) + 0.02; };
    // Chaque harmonique avec le lobe principal d'une fenêtre de Hann : trois cases.
    for (auto h = f0; h < sr / 2 - f0; h += f0)
    {
        const auto k = (size_t) std::lround (h * e.taille / sr);
        m[k] = (float) formant (h);
        m[k - 1] = m[k + 1] = 0.5f * m[k];
    }

    e.estimer (m, (float) f0);
    ASSERT_GT (e.estimateur.raffinements(), 0);
    ASSERT_LE (e.estimateur.raffinements(), EstimateurEnveloppe::raffinementsMax);

    // Le lissage seul passe à mi-hauteur entre pics et creux (plusieurs népers sous les pics) ;
    // relevée, l'enveloppe reste à moins de 0,23 néper sous chaque case, ou s'en approche
    // quand les huit raffinements sont épuisés (0,27 mesuré ici).
    const auto ecartAdmis = e.estimateur.raffinements() < EstimateurEnveloppe::raffinementsMax ? 0.23f : 0.35f;
    for (int k = 0; k < e.cases(); ++k)
        ASSERT_GE (e.enveloppe[(size_t) k], std::log (m[(size_t) k]) - ecartAdmis) << k;

    const auto case800 = (size_t) std::lround (800.0 * e.taille / sr);
    const auto case3000 = (size_t) std::lround (3000.0 * e.taille / sr);
    EXPECT_NEAR (e.enveloppe[case800], std::log (formant (800.0)), 0.3);
    EXPECT_GT (e.enveloppe[case800] - e.enveloppe[case3000], std::log (20.0));
}

// Une voix au-dessus de 700 Hz : sa période est sous la recherche, le plus grand pic qu'on y trouve
// est celui de deux périodes. La coupure revient à la moitié de sa période (26 cases à 850 Hz), pas
// à une période entière qui laisserait l'enveloppe épouser les harmoniques ; mais un son fort sous
// sa fréquence (le fondamental grave d'une voix parlée) garde la coupure du pic trouvé.
TEST_P (Enveloppe, VoixAigueCoupureALaDemiPeriode)
{
    Estimateur e (GetParam());
    const auto sr = 44100.0, f0 = 850.0;
    const auto periode = sr / f0;   // 51,9 échantillons
    std::vector<float> m ((size_t) e.cases(), 1e-3f);
    for (auto h = f0; h < sr / 2 - f0; h += f0)
    {
        const auto k = (size_t) std::lround (h * e.taille / sr);
        m[k] = 1.0f;
        m[k - 1] = m[k + 1] = 0.5f;
    }
    e.estimer (m);
    EXPECT_NEAR (e.estimateur.coupure(), periode / 2.0, 1.0);

    const auto grave = (size_t) std::lround (100.0 * e.taille / sr);
    m[grave] = 0.1f;   // 20 dB sous les harmoniques
    e.estimer (m);
    EXPECT_NEAR (e.estimateur.coupure(), periode, 1.5);
}

INSTANTIATE_TEST_SUITE_P (Estimateur, Enveloppe,
                          ::testing::Values (transformeeNormalisee, Transformee::Fabrique {}),
                          nomRealisation);
