#include "Outils.h"

// Gestes de souris synthétiques sur la grille, à sa taille dans la fenêtre (826 × 209).
class GrilleSouris : public AvecFenetre
{
protected:
    void SetUp() override
    {
        AvecFenetre::SetUp();
        ASSERT_EQ (grille().getWidth(), 826);
        ASSERT_EQ (grille().getHeight(), 209);
    }

    OndriseEditor::Grille& grille() { return editeur->grilleMotif(); }

    static float xColonne (int k) { return 46.0f + ((float) k + 0.5f) * 48.75f; }

    void appuyer (juce::Point<float> p)                    { depart = p; grille().mouseDown (evenementSouris (grille(), p, p)); }
    void glisser (juce::Point<float> p)                    { grille().mouseDrag (evenementSouris (grille(), p, depart, 1, true)); }
    void relacher (juce::Point<float> p)                   { grille().mouseUp (evenementSouris (grille(), p, depart, 1, true)); }
    void cliquerGrille (juce::Point<float> p)              { appuyer (p); relacher (p); }
    void doubleCliquer (juce::Point<float> p)
    {
        cliquerGrille (p);
        cliquerGrille (p);
        grille().mouseDoubleClick (evenementSouris (grille(), p, p, 2));
    }

    Pas pas (int k) const { return processeur.lireMotif()[(size_t) k]; }

    juce::Point<float> depart;
};

TEST_F (GrilleSouris, AppuiDansLesNotes)
{
    const std::pair<float, int> cas[] {
        { 44.0f, 12 }, { 105.5f, 0 }, { 167.0f, -12 },
        { 33.0f, 12 }, { 180.0f, -12 },            // au-delà : borné
        { 105.5f - 5.125f * 7.0f, 7 }, { 105.5f + 5.125f * 3.0f, -3 },
    };
    for (const auto& [y, note] : cas)
    {
        cliquerGrille ({ xColonne (4), y });
        EXPECT_EQ (pas (4).note, note) << "y = " << y;
    }
    EXPECT_TRUE (pas (4).actif);
    EXPECT_EQ (pas (4).tape, 0);
    EXPECT_EQ (pas (3).note, 0);
    EXPECT_EQ (pas (5).note, 0);
}

TEST_F (GrilleSouris, GlisserDessineLesNotesColonneParColonne)
{
    appuyer ({ xColonne (2), 44.0f });
    glisser ({ xColonne (3), 60.0f });
    glisser ({ xColonne (4), 167.0f });
    relacher ({ xColonne (4), 167.0f });

    EXPECT_EQ (pas (2).note, 12);
    EXPECT_EQ (pas (3).note, 9);   // (73,5 + 32 − 60) ∕ (73,5 − 12) × 12 = 8,88
    EXPECT_EQ (pas (4).note, -12);
    EXPECT_EQ (pas (5).note, 0);
}

// Peindre la rangée du haut : la valeur choisie à l'appui s'applique aux pas traversés, et à eux seuls.
TEST_F (GrilleSouris, PeindreMarcheArret)
{
    auto motif = processeur.lireMotif();
    motif[3].actif = false;
    processeur.reglerMotif (motif);

    appuyer ({ xColonne (1), 13.0f });
    for (int k = 2; k <= 5; ++k)
        glisser ({ xColonne (k), 200.0f });   // la hauteur ne compte plus pendant le geste
    relacher ({ xColonne (5), 13.0f });

    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (pas (k).actif, k == 0 || k > 5) << k;

    // Appui sur un pas silencieux : on allume ceux qu'on traverse.
    appuyer ({ xColonne (4), 5.0f });
    glisser ({ xColonne (3), 5.0f });
    glisser ({ xColonne (2), 5.0f });
    relacher ({ xColonne (2), 5.0f });
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (pas (k).actif, k != 1 && k != 5) << k;
}

// Le geste de la rangée du haut n'écrit que les pas qui changent vraiment.
TEST_F (GrilleSouris, PeindreNEcritQueCeQuiChange)
{
    appuyer ({ xColonne (7), 13.0f });
    const auto texteApresAppui = processeur.parametres().state.getProperty ("pas").toString();
    processeur.parametres().state.setProperty ("pas", "temoin", nullptr);
    glisser ({ xColonne (7) + 10.0f, 13.0f });
    EXPECT_EQ (processeur.parametres().state.getProperty ("pas").toString(), "temoin");
    glisser ({ xColonne (8), 13.0f });
    EXPECT_NE (processeur.parametres().state.getProperty ("pas").toString(), "temoin");
    EXPECT_NE (texteApresAppui, "temoin");
}

TEST_F (GrilleSouris, TroisAppuisSurLaBandeFontLeTour)
{
    const juce::Point<float> bande { xColonne (9), 197.0f };
    const int attendus[] { tapeStop, tapeStart, sansTape };
    for (const auto attendu : attendus)
    {
        cliquerGrille (bande);
        EXPECT_EQ (pas (9).tape, attendu);
    }

    // Glisser le long de la bande ne change que la colonne appuyée.
    appuyer (bande);
    glisser ({ xColonne (12), 197.0f });
    relacher ({ xColonne (12), 197.0f });
    EXPECT_EQ (pas (9).tape, tapeStop);
    EXPECT_EQ (pas (10).tape, sansTape);
    EXPECT_EQ (pas (12).tape, sansTape);
}

TEST_F (GrilleSouris, DoubleClicRemetLaNoteAZero)
{
    cliquerGrille ({ xColonne (6), 44.0f });
    ASSERT_EQ (pas (6).note, 12);

    doubleCliquer ({ xColonne (6), 60.0f });
    EXPECT_EQ (pas (6).note, 0);

    // Sur la rangée du haut, un double-clic bascule deux fois : rien ne change.
    doubleCliquer ({ xColonne (6), 10.0f });
    EXPECT_TRUE (pas (6).actif);
}

TEST_F (GrilleSouris, LesEtiquettesNeChangentRien)
{
    const auto avant = processeur.lireMotif();
    for (const auto y : { 10.0f, 44.0f, 105.0f, 197.0f })
    {
        cliquerGrille ({ 30.0f, y });
        doubleCliquer ({ 45.0f, y });
    }
    EXPECT_EQ (processeur.lireMotif(), avant);
}

TEST_F (GrilleSouris, GlisserSurLesEtiquettesEditeLaColonneZero)
{
    appuyer ({ xColonne (1), 13.0f });
    glisser ({ 10.0f, 13.0f });
    relacher ({ 10.0f, 13.0f });
    EXPECT_FALSE (pas (1).actif);
    EXPECT_FALSE (pas (0).actif);

    appuyer ({ xColonne (1), 44.0f });
    glisser ({ -40.0f, 167.0f });
    relacher ({ -40.0f, 167.0f });
    EXPECT_EQ (pas (1).note, 12);
    EXPECT_EQ (pas (0).note, -12);

    // Au-delà du bord droit : la colonne 15.
    appuyer ({ xColonne (14), 44.0f });
    glisser ({ 2000.0f, 44.0f });
    EXPECT_EQ (pas (15).note, 12);
}

// Opacités : colonnes hors longueur à 0,28, grille éteinte à 0,55, les deux se multiplient.
TEST_F (GrilleSouris, OpaciteDesColonnes)
{
    regler ("longueur", 4.0f);
    editeur->timerCallback();
    ASSERT_EQ (grille().nbPas, 4);
    ASSERT_FALSE (grille().sequenceurAllume);

    EXPECT_FLOAT_EQ (grille().opaciteColonne (3), 0.55f);
    EXPECT_FLOAT_EQ (grille().opaciteColonne (4), 0.28f * 0.55f);

    regler ("sequence", 1.0f);
    EXPECT_FLOAT_EQ (grille().opaciteColonne (0), 1.0f);
    EXPECT_FLOAT_EQ (grille().opaciteColonne (15), 0.28f);

    // Les colonnes pâles restent modifiables.
    cliquerGrille ({ xColonne (10), 44.0f });
    EXPECT_EQ (pas (10).note, 12);
}
