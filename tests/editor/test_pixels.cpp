#include "Outils.h"

#include "Captures.h"
#include "shell/Personnages.h"

using brimela::theme::Palette;

namespace
{
    constexpr int tolerance = 6;

    ::testing::AssertionResult procheDe (juce::Colour lue, juce::Colour attendue, int tol = tolerance)
    {
        const auto ecart = std::max ({ std::abs (lue.getRed() - attendue.getRed()),
                                       std::abs (lue.getGreen() - attendue.getGreen()),
                                       std::abs (lue.getBlue() - attendue.getBlue()) });
        if (ecart <= tol)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "lu " << lue.toDisplayString (false)
                                             << ", attendu " << attendue.toDisplayString (false);
    }

    // Le même état que les captures du README : « Arpège », séquenceur allumé, pas 6 en cours.
    class Captures : public ::testing::TestWithParam<std::tuple<bool, int>>
    {
    protected:
        void SetUp() override
        {
            captures::preparerEtatDemo (processeur);
            editeur = std::make_unique<OndriseEditor> (processeur);
            const auto [sombre, echelle] = GetParam();
            image = captures::rendre (*editeur, sombre, (float) echelle);
            pal = sombre ? &brimela::theme::paletteSombre : &brimela::theme::paletteClaire;
            k = echelle;
        }

        void TearDown() override
        {
            editeur.reset();
            brimela::theme::paletteCourante = &brimela::theme::paletteSombre;
        }

        // Un pixel, en coordonnées de la fenêtre à l'échelle 1 (centre du pixel mis à l'échelle).
        juce::Colour pixel (float x, float y) const
        {
            return image.getPixelAt ((int) std::floor (x * (float) k), (int) std::floor (y * (float) k));
        }

        OndriseProcessor processeur;
        std::unique_ptr<OndriseEditor> editeur;
        juce::Image image;
        const Palette* pal = nullptr;
        int k = 1;
    };
}

TEST_P (Captures, TailleEtFond)
{
    EXPECT_EQ (image.getWidth(), 980 * k);
    EXPECT_EQ (image.getHeight(), 624 * k);
    for (const auto& p : { juce::Point<float> (4, 4), { 975, 4 }, { 4, 620 }, { 500, 600 }, { 329, 230 } })
        EXPECT_TRUE (procheDe (pixel (p.x, p.y), pal->fond, 2)) << p.toString();
}

// La pilule choisie (« Arpège ») porte le dégradé violet → rose, de gauche à droite.
TEST_P (Captures, DegradeDeLaPiluleChoisie)
{
    const auto arpege = indicePersonnage ("Arpège");
    ASSERT_TRUE (editeur->pilule (arpege).choisie);
    const auto bornes = editeur->pilule (arpege).getBounds().toFloat();
    const juce::ColourGradient degrade (pal->choixDebut, 0.5f, 0.0f, pal->choixFin, bornes.getWidth() - 0.5f, 0.0f, false);

    for (const auto x : { 18.0f, 35.0f, 120.0f, 135.0f })
    {
        const auto attendu = degrade.getColourAtPosition ((x - 0.5f) / (bornes.getWidth() - 1.0f));
        EXPECT_TRUE (procheDe (pixel (bornes.getX() + x, bornes.getY() + 14.0f), attendu, 10)) << x;
    }

    // Une pilule non choisie : surface au centre de son côté gauche, contour sur le bord haut.
    const auto autre = editeur->pilule (0).getBounds().toFloat();
    EXPECT_TRUE (procheDe (pixel (autre.getX() + 25.0f, autre.getCentreY()), pal->surface));
}

// Le contour d'un panneau est un trait d'un pixel de `bordure` sur son bord gauche.
TEST_P (Captures, ContourDesPanneaux)
{
    const auto& z = editeur->miseEnPage();
    for (const auto& panneau : { z.voix, z.texture, z.sequence, z.sectionSequenceur })
    {
        const auto y = (float) panneau.getCentreY() + 0.5f;
        EXPECT_TRUE (procheDe (pixel ((float) panneau.getX() + 0.5f, y), pal->bordure, 8)) << panneau.toString();
        EXPECT_TRUE (procheDe (pixel ((float) panneau.getX() + 4.5f, y), pal->surface, 2)) << panneau.toString();
        EXPECT_TRUE (procheDe (pixel ((float) panneau.getX() - 3.5f, y), pal->fond, 2)) << panneau.toString();
    }
}

// La colonne du pas joué est surlignée, les autres non ; entre deux cellules on voit le fond du panneau.
TEST_P (Captures, ColonneDuPasJoue)
{
    const auto& grille = editeur->grilleMotif();
    ASSERT_TRUE (grille.sequenceurAllume);
    ASSERT_EQ (grille.pasEnCours, 5);

    const auto yEcart = (float) grille.getY() + 29.5f;   // entre la rangée du haut et les notes
    const auto xColonne = [&grille] (int c) { return (float) grille.getX() + 46.0f + ((float) c + 0.5f) * 48.75f; };

    const auto surligne = pal->surface.overlaidWith (pal->colonneLecture);
    EXPECT_TRUE (procheDe (pixel (xColonne (5), yEcart), surligne, 3));
    EXPECT_TRUE (procheDe (pixel (xColonne (4), yEcart), pal->surface, 2));
    EXPECT_TRUE (procheDe (pixel (xColonne (6), yEcart), pal->surface, 2));
}
INSTANTIATE_TEST_SUITE_P (ThemesEtEchelles, Captures,
                          ::testing::Combine (::testing::Bool(), ::testing::Values (1, 2)),
                          [] (const auto& essai)
                          {
                              return juce::String (std::get<0> (essai.param) ? "sombre" : "clair").toStdString()
                                   + "_x" + std::to_string (std::get<1> (essai.param));
                          });
