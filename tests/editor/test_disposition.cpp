#include "Outils.h"

#include "editor/MiseEnPage.h"
#include "shell/Personnages.h"

using Rect = juce::Rectangle<int>;

// À la taille de la fenêtre, chaque rectangle tombe exactement où il doit, sans fenêtre.
TEST (MiseEnPage, ALaTailleDeLaFenetre)
{
    const auto m = mettreEnPage (980, 624);
    const std::pair<const char*, Rect> cas[] = {
        { "entete", m.entete },                   { "personnages", m.personnages },
        { "pilule 0", m.pilules[0] },             { "pilule 5", m.pilules[5] },
        { "pilule 6", m.pilules[6] },             { "pilule 11", m.pilules[11] },
        { "VOIX", m.voix },                       { "TEXTURE", m.texture },
        { "SÉQUENCE", m.sequence },               { "pitch", m.controle ("pitch") },
        { "noteRobot", m.controle ("noteRobot") }, { "ring", m.controle ("ring") },
        { "eau", m.controle ("eau") },            { "gate", m.controle ("gate") },
        { "longueur", m.controle ("longueur") },  { "section", m.sectionSequenceur },
        { "colonne", m.colonneDroite },           { "mix", m.controle ("mix") },
        { "sortie", m.controle ("sortie") },      { "rangée", m.rangeeSequenceur },
        { "séquenceur", m.controle ("sequence") }, { "sélecteur", m.controle ("vitesse") },
        { "ternaire", m.controle ("ternaire") },  { "grille", m.grille },
        { "bande du bas", m.bandeBas },
    };
    const Rect attendus[] = {
        { 16, 16, 948, 38 },   { 16, 62, 948, 84 },   { 16, 84, 151, 28 },   { 811, 84, 151, 28 },
        { 16, 118, 151, 28 },  { 811, 118, 151, 28 }, { 16, 158, 308, 146 }, { 334, 158, 381, 146 },
        { 725, 158, 239, 146 }, { 24, 180, 73, 118 }, { 243, 180, 73, 118 }, { 342, 180, 73, 118 },
        { 634, 180, 73, 118 }, { 733, 180, 73, 118 }, { 879, 180, 73, 118 }, { 16, 316, 948, 269 },
        { 864, 326, 88, 249 }, { 864, 326, 88, 124 }, { 864, 450, 88, 125 }, { 28, 326, 826, 30 },
        { 28, 326, 128, 30 },  { 170, 326, 230, 30 }, { 410, 326, 96, 30 },  { 28, 366, 826, 209 },
        { 16, 593, 948, 15 },
    };
    static_assert (std::size (cas) == std::size (attendus));
    for (size_t i = 0; i < std::size (cas); ++i)
        EXPECT_EQ (cas[i].second, attendus[i]) << cas[i].first;

    // Une place par personnage, une par paramètre ; les boutons d'un panneau se suivent sans écart.
    EXPECT_EQ ((int) m.pilules.size(), nombrePersonnages);
    EXPECT_EQ ((int) m.controles.size(), nombreParametres);
    const char* const voix[] = { "pitch", "formant", "robot", "noteRobot" };
    for (size_t i = 0; i + 1 < std::size (voix); ++i)
        EXPECT_EQ (m.controle (voix[i + 1]).getX(), m.controle (voix[i]).getRight()) << voix[i];
}

// Une fenêtre minuscule ne donne aucune taille négative.
TEST (MiseEnPage, FenetresMinusculesSansTailleNegative)
{
    for (const auto taille : { juce::Point<int> (0, 0), { 20, 20 }, { 100, 60 }, { 300, 200 } })
    {
        const auto m = mettreEnPage (taille.x, taille.y);
        std::vector<Rect> tous { m.entete, m.personnages, m.voix, m.texture, m.sequence, m.sectionSequenceur,
                                 m.rangeeSequenceur, m.colonneDroite, m.bandeBas, m.grille };
        tous.insert (tous.end(), m.pilules.begin(), m.pilules.end());
        for (const auto& [id, zone] : m.controles)
            tous.push_back (zone);
        for (const auto& r : tous)
            EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0) << taille.toString() << " : " << r.toString();
    }
}

// La fenêtre place chaque contrôle où la mise en page le dit, et garde sa taille.
TEST_F (AvecFenetre, PlaceChaqueControleSelonLaMiseEnPage)
{
    ASSERT_EQ (editeur->getWidth(), 980);
    ASSERT_EQ (editeur->getHeight(), 624);
    EXPECT_FALSE (editeur->isResizable());

    const auto m = mettreEnPage (980, 624);
    for (const auto& [id, zone] : m.controles)
        EXPECT_EQ (editeur->controle (id).getBounds(), zone) << id;
    for (int i = 0; i < nombrePersonnages; ++i)
        EXPECT_EQ (editeur->pilule (i).getBounds(), m.pilules[(size_t) i]) << i;
    EXPECT_EQ (editeur->grilleMotif().getBounds(), m.grille);
}

// Une fenêtre minuscule se place et se peint sans plantage.
TEST_F (AvecFenetre, DispositionDegenereeSePeint)
{
    for (const auto taille : { juce::Point<int> (20, 20), { 100, 60 }, { 300, 200 } })
    {
        editeur->setSize (taille.x, taille.y);
        for (auto* enfant : editeur->getChildren())
            EXPECT_TRUE (enfant->getWidth() >= 0 && enfant->getHeight() >= 0) << taille.toString();

        const auto image = editeur->createComponentSnapshot (editeur->getLocalBounds());
        EXPECT_EQ (image.getWidth(), taille.x);
    }
}
