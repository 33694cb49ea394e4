#include "Outils.h"

using Rect = juce::Rectangle<int>;

namespace
{
    struct CasRectangle
    {
        const char* nom;
        std::function<Rect (OndriseEditor&)> lire;
        Rect attendu;
    };

    Rect bornes (const juce::Component& c) { return c.getBounds(); }
}

// À la taille de la fenêtre, chaque rectangle tombe exactement où il doit.
TEST_F (AvecFenetre, DispositionALaTailleDeLaFenetre)
{
    ASSERT_EQ (editeur->getWidth(), 980);
    ASSERT_EQ (editeur->getHeight(), 624);
    EXPECT_FALSE (editeur->isResizable());

    using E = OndriseEditor;
    const std::vector<CasRectangle> cas {
        { "entete",        [] (E& e) { return e.zones().entete; },            { 16, 16, 948, 38 } },
        { "personnages",   [] (E& e) { return e.zones().personnages; },       { 16, 62, 948, 84 } },
        { "pilule 0",      [] (E& e) { return bornes (e.pilule (0)); },       { 16, 84, 151, 28 } },
        { "pilule 5",      [] (E& e) { return bornes (e.pilule (5)); },       { 811, 84, 151, 28 } },
        { "pilule 6",      [] (E& e) { return bornes (e.pilule (6)); },       { 16, 118, 151, 28 } },
        { "pilule 11",     [] (E& e) { return bornes (e.pilule (11)); },      { 811, 118, 151, 28 } },
        { "VOIX",          [] (E& e) { return e.zones().voix; },              { 16, 158, 308, 146 } },
        { "TEXTURE",       [] (E& e) { return e.zones().texture; },           { 334, 158, 381, 146 } },
        { "SÉQUENCE",      [] (E& e) { return e.zones().sequence; },          { 725, 158, 239, 146 } },
        { "pitch",         [] (E& e) { return bornes (e.bouton ("pitch")); },     { 24, 180, 73, 118 } },
        { "noteRobot",     [] (E& e) { return bornes (e.bouton ("noteRobot")); }, { 243, 180, 73, 118 } },
        { "ring",          [] (E& e) { return bornes (e.bouton ("ring")); },      { 342, 180, 73, 118 } },
        { "eau",           [] (E& e) { return bornes (e.bouton ("eau")); },       { 634, 180, 73, 118 } },
        { "gate",          [] (E& e) { return bornes (e.bouton ("gate")); },      { 733, 180, 73, 118 } },
        { "longueur",      [] (E& e) { return bornes (e.bouton ("longueur")); },  { 879, 180, 73, 118 } },
        { "section",       [] (E& e) { return e.zones().sectionSequenceur; }, { 16, 316, 948, 269 } },
        { "colonne",       [] (E& e) { return e.zones().colonneDroite; },     { 864, 326, 88, 249 } },
        { "mix",           [] (E& e) { return bornes (e.bouton ("mix")); },       { 864, 326, 88, 124 } },
        { "sortie",        [] (E& e) { return bornes (e.bouton ("sortie")); },    { 864, 450, 88, 125 } },
        { "rangée",        [] (E& e) { return e.zones().rangeeSequenceur; },  { 28, 326, 826, 30 } },
        { "séquenceur",    [] (E& e) { return bornes (e.interrupteur ("sequence")); }, { 28, 326, 128, 30 } },
        { "sélecteur",     [] (E& e) { return bornes (e.segments ("vitesse")); },     { 170, 326, 230, 30 } },
        { "ternaire",      [] (E& e) { return bornes (e.interrupteur ("ternaire")); }, { 410, 326, 96, 30 } },
        { "grille",        [] (E& e) { return bornes (e.grilleMotif()); },          { 28, 366, 826, 209 } },
        { "bande du bas",  [] (E& e) { return e.zones().bandeBas; },          { 16, 593, 948, 15 } },
    };

    for (const auto& c : cas)
        EXPECT_EQ (c.lire (*editeur), c.attendu) << c.nom;

    // Les boutons d'un panneau se suivent sans écart, 73 pixels chacun.
    const char* const voix[] = { "pitch", "formant", "robot", "noteRobot" };
    for (size_t i = 0; i + 1 < std::size (voix); ++i)
        EXPECT_EQ (editeur->bouton (voix[i + 1]).getX(), editeur->bouton (voix[i]).getRight()) << voix[i];
}

// Une fenêtre minuscule se place et se peint sans taille négative ni plantage.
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
