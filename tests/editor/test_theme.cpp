#include "Outils.h"

#include "editor/Polices.h"
#include "editor/Textes.h"
#include "theme/SansDessin.h"

using brimela::theme::Palette;
using brimela::theme::paletteClaire;
using brimela::theme::paletteSombre;

namespace
{
    // Lu pendant l'initialisation du programme, avant tout éditeur.
    const Palette* const paletteAuChargement = brimela::theme::paletteCourante;

    struct Entree { const char* nom; juce::Colour Palette::* champ; juce::uint32 sombre, claire; };

    const Entree tableau[] {
        { "fond",             &Palette::fond,             0xff0a0a0a, 0xfff4f3f8 },
        { "surface",          &Palette::surface,          0xff141414, 0xffffffff },
        { "bordure",          &Palette::bordure,          0xff262626, 0xffdddbe6 },
        { "contour",          &Palette::contour,          0xff333333, 0xffd0cddc },
        { "surfaceSurvol",    &Palette::surfaceSurvol,    0xff333333, 0xffeeedf4 },
        { "survol",           &Palette::survol,           0xff262626, 0xffeeedf4 },
        { "texte",            &Palette::texte,            0xffe8e4dc, 0xff17151f },
        { "texteSecondaire",  &Palette::texteSecondaire,  0xffc8c4bc, 0xff4b485e },
        { "texteDiscret",     &Palette::texteDiscret,     0x8ce8e4dc, 0xff6d6a80 },
        { "rail",             &Palette::rail,             0xff262626, 0xffe6e4ee },
        { "valeurDebut",      &Palette::valeurDebut,      0xffff5fd2, 0xffe24ab8 },
        { "valeurFin",        &Palette::valeurFin,        0xffff2e88, 0xffe11d74 },
        { "accent",           &Palette::accent,           0xffff5fd2, 0xffc026a8 },
        { "titreSection",     &Palette::titreSection,     0xd9ff5fd2, 0xffb01a7e },
        { "choixDebut",       &Palette::choixDebut,       0xffa21caf, 0xffa21caf },
        { "choixFin",         &Palette::choixFin,         0xffdb2777, 0xffdb2777 },
        { "texteSurChoix",    &Palette::texteSurChoix,    0xffffffff, 0xffffffff },
        { "refletSurvol",     &Palette::refletSurvol,     0x1fffffff, 0x1fffffff },
        { "colonneLecture",   &Palette::colonneLecture,   0x29ff5fd2, 0x24c026a8 },
        { "bandeActive",      &Palette::bandeActive,      0x8ca21caf, 0xfff3d9f0 },
        { "texteBandeActive", &Palette::texteBandeActive, 0xffffffff, 0xff8e1b99 },
        { "titre",            &Palette::titre,            0xffffffff, 0xff0b1220 },
        { "logoDebut",        &Palette::logoDebut,        0xffff5fd2, 0xffc026a8 },
        { "logoFin",          &Palette::logoFin,          0xffff2e88, 0xffbe185d },
    };
}

TEST (Palettes, ValeursDuTableau)
{
    static_assert (sizeof (Palette) == 24 * sizeof (juce::Colour));
    for (const auto& e : tableau)
    {
        EXPECT_EQ ((paletteSombre.*e.champ).getARGB(), e.sombre) << e.nom;
        EXPECT_EQ ((paletteClaire.*e.champ).getARGB(), e.claire) << e.nom;
    }
}

TEST (Palettes, SombreAuChargement)
{
    EXPECT_EQ (paletteAuChargement, &paletteSombre);
}

namespace
{
    struct Reference
    {
        explicit Reference (bool sombre)
        {
            apparence.setColourScheme (sombre ? juce::LookAndFeel_V4::getDarkColourScheme()
                                              : juce::LookAndFeel_V4::getLightColourScheme());
        }
        juce::LookAndFeel_V4 apparence;
    };

    const int couleursSurchargees[] {
        juce::TooltipWindow::backgroundColourId, juce::TooltipWindow::textColourId, juce::TooltipWindow::outlineColourId,
        juce::PopupMenu::backgroundColourId, juce::PopupMenu::textColourId,
        juce::PopupMenu::highlightedBackgroundColourId, juce::PopupMenu::highlightedTextColourId,
    };
}

// Clair puis sombre puis clair : palette, schéma de couleurs, et les sept couleurs du mode clair
// qui ne survivent pas au retour au sombre.
TEST_F (AvecFenetre, AppliquerThemeDansLesDeuxSens)
{
    auto& apparence = editeur->apparence();
    const auto& pal = paletteClaire;

    for (int tour = 0; tour < 2; ++tour)
    {
        editeur->appliquerTheme (false);
        EXPECT_EQ (brimela::theme::paletteCourante, &paletteClaire);
        EXPECT_EQ (apparence.findColour (juce::TooltipWindow::backgroundColourId), pal.surface);
        EXPECT_EQ (apparence.findColour (juce::TooltipWindow::textColourId), pal.texte);
        EXPECT_EQ (apparence.findColour (juce::TooltipWindow::outlineColourId), pal.contour);
        EXPECT_EQ (apparence.findColour (juce::PopupMenu::backgroundColourId), pal.surface);
        EXPECT_EQ (apparence.findColour (juce::PopupMenu::textColourId), pal.texte);
        EXPECT_EQ (apparence.findColour (juce::PopupMenu::highlightedBackgroundColourId), pal.surfaceSurvol);
        EXPECT_EQ (apparence.findColour (juce::PopupMenu::highlightedTextColourId), pal.texte);
        const Reference claire (false);
        EXPECT_EQ (apparence.findColour (juce::ResizableWindow::backgroundColourId),
                   claire.apparence.findColour (juce::ResizableWindow::backgroundColourId));

        editeur->appliquerTheme (true);
        EXPECT_EQ (brimela::theme::paletteCourante, &paletteSombre);
        const Reference sombre (true);
        for (const auto id : couleursSurchargees)
            EXPECT_EQ (apparence.findColour (id), sombre.apparence.findColour (id)) << std::hex << id;
    }

    // Les enfants suivent l'apparence de la fenêtre.
    EXPECT_EQ (&editeur->pilule (0).getLookAndFeel(), &apparence);
}

// Un changement qui arrive par la notification puis par le sondage ne s'applique qu'une fois.
TEST_F (AvecFenetre, ChangementDeModeAppliqueUneFois)
{
    auto& suivi = editeur->suiviTheme();
    int appels = 0;
    auto rappelDOrigine = suivi.rappel;
    suivi.rappel = [&appels, rappelDOrigine] (bool sombre) { ++appels; rappelDOrigine (sombre); };

    const auto systeme = brimela::theme::estSombre();
    const auto paletteSysteme = systeme ? &paletteSombre : &paletteClaire;

    // On fait croire au suivi qu'il a vu l'autre mode : le système vient donc de « changer ».
    suivi.sombre = ! systeme;
    editeur->appliquerTheme (! systeme);
    suivi.darkModeSettingChanged();
    EXPECT_EQ (appels, 1);
    EXPECT_EQ (brimela::theme::paletteCourante, paletteSysteme);
    for (int i = 0; i < 3 * OndriseEditor::ticksParSondage; ++i)
        editeur->timerCallback();
    EXPECT_EQ (appels, 1) << "le sondage ne réapplique pas";

    // Sans notification, le sondage seul rattrape le changement au 30e tic.
    suivi.sombre = ! systeme;
    editeur->appliquerTheme (! systeme);
    for (int i = 0; i < OndriseEditor::ticksParSondage; ++i)
        editeur->timerCallback();
    EXPECT_EQ (appels, 2);
    EXPECT_EQ (brimela::theme::paletteCourante, paletteSysteme);
    suivi.darkModeSettingChanged();
    EXPECT_EQ (appels, 2) << "la notification tardive ne réapplique pas";
}

// Le curseur d'un bouton ne dessine rien ; il garde la souris.
TEST_F (AvecFenetre, SansDessinNeDessineRien)
{
    auto& curseur = editeur->bouton ("mix").curseurInterne();
    EXPECT_EQ (&curseur.getLookAndFeel(), &brimela::theme::SansDessin::partage());

    const auto image = curseur.createComponentSnapshot (curseur.getLocalBounds());
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

// Chaque caractère des textes de la fenêtre existe dans les polices choisies : jamais de carré vide.
TEST (Polices, TousLesCaracteresExistent)
{
    if (juce::Font::findAllTypefaceNames().contains ("Inter"))
    {
        EXPECT_EQ (polices::sans (12.0f, false).getTypefaceName(), "Inter");
    }
    if (juce::Font::findAllTypefaceNames().contains ("Inter"))
    {
        // Une fenêtre ouverte, le texte du framework (bulles d'aide) prend aussi Inter.
        OndriseProcessor processeur;
        const OndriseEditor editeur (processeur);
        EXPECT_EQ (juce::Font (13.0f).getTypefacePtr()->getName(), "Inter");
    }
    if (juce::Font::findAllTypefaceNames().contains ("JetBrains Mono"))
    {
        EXPECT_EQ (polices::mono (11.0f, false).getTypefaceName(), "JetBrains Mono");
    }

    juce::StringArray tous {
        textes::aideGrille(), textes::description(),
        textes::ligneRetard (46), textes::ligneRetardDirect (46), textes::sousTitrePersonnages(), textes::titreSequence(),
        textes::ligneTempo ("92.5"), textes::moins() + "12", textes::sansTape(),
        juce::String::fromUTF8 ("Géant Démon Accéléré Arpège Étouffée À"), "0123456789 +,% dB st Hz pas C#",
    };
    for (const auto& d : tableParametres())
        tous.addArray ({ textes::u (d.libelle), textes::u (d.aide) });
    for (const auto& police : { polices::sans (12.0f, false), polices::sans (12.0f, true),
                                polices::mono (11.0f, false), polices::mono (10.5f, true) })
    {
        auto face = police.getTypefacePtr();
        ASSERT_NE (face, nullptr);
        for (const auto& texte : tous)
        {
            juce::Array<int> glyphes;
            juce::Array<float> positions;
            face->getGlyphPositions (texte, glyphes, positions);
            ASSERT_EQ (glyphes.size(), texte.length()) << texte;
            for (int i = 0; i < glyphes.size(); ++i)
                EXPECT_GT (glyphes[i], 0) << police.getTypefaceName() << " : " << texte.substring (i, i + 1) << " dans " << texte;
        }
    }
}
