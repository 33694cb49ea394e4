#include "Outils.h"
#include "shell/Personnages.h"

namespace
{
    juce::Point<float> centre (const juce::Component& c) { return c.getLocalBounds().toFloat().getCentre(); }
}

// Double-clic : retour à la valeur par défaut, texte compris ; Pitch revient sans arc de valeur.
TEST_F (AvecFenetre, BoutonDoubleClicRevientAuDefaut)
{
    regler ("sortie", 7.5f);
    regler ("pitch", -9.0f);

    auto& sortie = editeur->bouton ("sortie");
    auto& pitch = editeur->bouton ("pitch");
    EXPECT_NE (sortie.texteValeur(), "0 dB");

    for (auto* b : { &sortie, &pitch })
    {
        auto& curseur = b->curseurInterne();
        const auto p = centre (curseur);
        curseur.mouseDoubleClick (evenementSouris (curseur, p, p, 2));
    }

    EXPECT_FLOAT_EQ (brute ("sortie"), 0.0f);
    EXPECT_EQ (sortie.texteValeur(), "0 dB");
    EXPECT_FLOAT_EQ (brute ("pitch"), 0.0f);
    EXPECT_EQ (pitch.texteValeur(), "0 st");

    // Sans arc de valeur : le haut du cadran (où l'arc de Pitch partirait) garde la couleur du rail.
    editeur->appliquerTheme (true);
    const auto image = pitch.createComponentSnapshot (pitch.getLocalBounds());
    const auto& pal = brimela::theme::paletteSombre;
    const auto pixel = image.getPixelAt (36 + 10, 42 - 27);  // sur l'arc, à droite de midi
    EXPECT_LT (std::abs (pixel.getRed() - pal.rail.getRed()), 30) << pixel.toDisplayString (true);
    EXPECT_LT (std::abs (pixel.getGreen() - pal.rail.getGreen()), 30) << pixel.toDisplayString (true);
}

// 110 pixels vers le haut depuis le minimum : la moitié de la course normalisée, en un seul geste.
TEST_F (AvecFenetre, BoutonGlisser110PixelsAtteintLeMilieu)
{
    for (const auto* id : { "freqRing", "pitch", "mix" })
    {
        auto& p = parametre (id);
        p.setValueNotifyingHost (0.0f);
        auto& curseur = editeur->bouton (id).curseurInterne();
        CompteurGestes gestes (p);

        const auto depart = centre (curseur);
        const auto arrivee = depart.translated (0.0f, -110.0f);
        curseur.mouseDown (evenementSouris (curseur, depart, depart));
        curseur.mouseDrag (evenementSouris (curseur, arrivee, depart, 1, true));
        curseur.mouseUp (evenementSouris (curseur, arrivee, depart, 1, true));

        EXPECT_NEAR (p.getValue(), 0.5f, 0.01f) << id;
        EXPECT_EQ (gestes.debuts, 1) << id;
        EXPECT_EQ (gestes.fins, 1) << id;
    }
    EXPECT_NEAR (brute ("freqRing"), 300.0f, 6.0f);
}

// Le bouton suit le paramètre sans rien garder : l'hôte change la valeur, le texte suit.
TEST_F (AvecFenetre, BoutonSuitLHote)
{
    struct Cas { const char* id; float valeur; const char* texte; };
    const Cas cas[] {
        { "pitch", 7.0f,   "+7 st" },
        { "sortie", 3.5f,   "+3,5 dB" },
        { "noteRobot", 45.0f,  "A1" },
        { "freqRing", 300.0f, "300 Hz" },
        { "longueur", 16.0f,  "16 pas" },
        { "gate", 75.0f,  "75 %" },
    };
    for (const auto& c : cas)
    {
        regler (c.id, c.valeur);
        EXPECT_EQ (editeur->bouton (c.id).texteValeur(), juce::String::fromUTF8 (c.texte)) << c.id;
        EXPECT_NEAR (editeur->bouton (c.id).curseurInterne().getValue(), c.valeur, 0.01) << c.id;
    }
}

// Une pilule n'agit qu'au relâchement dans ses bornes.
TEST_F (AvecFenetre, PiluleRelacheeDehorsNeFaitRien)
{
    constexpr int robot = 3;
    auto& pilule = editeur->pilule (robot);
    const auto dedans = centre (pilule);
    const auto dehors = juce::Point<float> ((float) pilule.getWidth() + 20.0f, dedans.y);

    pilule.mouseDown (evenementSouris (pilule, dedans, dedans));
    EXPECT_FLOAT_EQ (brute ("robot"), 0.0f) << "rien à l'appui";
    pilule.mouseUp (evenementSouris (pilule, dehors, dedans, 1, true));
    EXPECT_FLOAT_EQ (brute ("robot"), 0.0f);
    EXPECT_EQ (processeur.personnageActuel(), 0);

    pilule.mouseDown (evenementSouris (pilule, dedans, dedans));
    pilule.mouseUp (evenementSouris (pilule, dedans, dedans));
    EXPECT_FLOAT_EQ (brute ("robot"), 100.0f);
    EXPECT_FLOAT_EQ (brute ("crush"), 15.0f);
}

// Un clic sur « Séquenceur » : une seule paire début/fin de geste vers l'hôte.
TEST_F (AvecFenetre, InterrupteurUnClicUnGeste)
{
    auto& inter = editeur->interrupteur ("sequence");
    CompteurGestes gestes (parametre ("sequence"));
    ASSERT_FALSE (inter.etat);

    cliquer (inter, centre (inter));

    EXPECT_EQ (gestes.debuts, 1);
    EXPECT_EQ (gestes.fins, 1);
    EXPECT_GE (gestes.changements, 1);
    EXPECT_GT (brute ("sequence"), 0.5f);
    EXPECT_TRUE (inter.etat);

    const auto horsBornes = juce::Point<float> (-3.0f, 5.0f);
    inter.mouseUp (evenementSouris (inter, horsBornes, horsBornes));
    EXPECT_EQ (gestes.debuts, 1) << "relâché hors de l'interrupteur";
    EXPECT_TRUE (inter.etat);
}

// Relâchés sous un composant qui les couvre, ni la pilule ni l'interrupteur n'agissent ; découverts,
// si : une seule règle pour les deux.
TEST_F (AvecFenetre, RelacheSousUnComposantQuiCouvreNAgitPas)
{
    struct Cas
    {
        juce::Component* controle;
        std::function<bool()> aAgi;
    };
    const Cas cas[] { { &editeur->pilule (3), [this] { return brute ("robot") == 100.0f; } },
                      { &editeur->interrupteur ("sequence"), [this] { return brute ("sequence") > 0.5f; } } };
    for (const auto& c : cas)
    {
        juce::Component voile;
        editeur->addAndMakeVisible (voile);
        voile.setBounds (editeur->getLocalArea (c.controle, c.controle->getLocalBounds()));
        cliquer (*c.controle, centre (*c.controle));
        EXPECT_FALSE (c.aAgi()) << c.controle->getName();

        editeur->removeChildComponent (&voile);
        cliquer (*c.controle, centre (*c.controle));
        EXPECT_TRUE (c.aAgi()) << c.controle->getName();
    }
}

// L'automation de l'hôte retourne l'interrupteur et rafraîchit le séquenceur (grille, boutons, opacités).
TEST_F (AvecFenetre, AutomationDuSequenceurRafraichitLaFenetre)
{
    auto& inter = editeur->interrupteur ("sequence");
    auto& grille = editeur->grilleMotif();
    ASSERT_FALSE (grille.sequenceurAllume);

    parametre ("sequence").setValueNotifyingHost (1.0f);
    EXPECT_TRUE (inter.etat);
    EXPECT_TRUE (grille.sequenceurAllume);
    EXPECT_TRUE (editeur->bouton ("gate").estAllume());
    EXPECT_FLOAT_EQ (editeur->segments ("vitesse").getAlpha(), 1.0f);

    parametre ("sequence").setValueNotifyingHost (0.0f);
    EXPECT_FALSE (inter.etat);
    EXPECT_FALSE (grille.sequenceurAllume);
    EXPECT_FALSE (editeur->bouton ("douceur").estAllume());
}

// Le segment déjà choisi n'envoie rien ; un autre envoie un geste complet.
TEST_F (AvecFenetre, SegmentDejaChoisiNEnvoieRien)
{
    auto& segments = editeur->segments ("vitesse");
    CompteurGestes gestes (parametre ("vitesse"));
    ASSERT_EQ (segments.choix, 2);

    const auto y = (float) segments.getHeight() * 0.5f;
    const auto milieuOption = [&segments, y] (int i) { return juce::Point<float> (((float) i + 0.5f) * (float) segments.getWidth() / 4.0f, y); };

    cliquer (segments, milieuOption (2));
    EXPECT_EQ (gestes.debuts + gestes.fins + gestes.changements, 0);

    cliquer (segments, milieuOption (0));
    EXPECT_EQ (gestes.debuts, 1);
    EXPECT_EQ (gestes.fins, 1);
    EXPECT_FLOAT_EQ (brute ("vitesse"), 0.0f);
    EXPECT_EQ (segments.choix, 0);
}

// Option sous le pointeur : découpage entier de la largeur, bornes comprises.
TEST_F (AvecFenetre, SegmentsOptionSousLePointeur)
{
    auto& s = editeur->segments ("vitesse");
    ASSERT_EQ (s.getWidth(), 230);
    const std::pair<int, int> cas[] { { -10, 0 }, { 0, 0 }, { 57, 0 }, { 58, 1 }, { 115, 2 }, { 172, 2 }, { 173, 3 }, { 229, 3 }, { 500, 3 } };
    for (const auto& [x, attendu] : cas)
        EXPECT_EQ (s.optionSous (x), attendu) << x;
}

// Chaque contrôle porte son texte d'aide ; le bouton le donne à son curseur, où la souris se pose.
TEST_F (AvecFenetre, TextesDAide)
{
    EXPECT_EQ (editeur->bouton ("sortie").curseurInterne().getTooltip(),
               juce::String::fromUTF8 ("Le volume en sortie de Ondrise. Double-clic = 0 dB."));
    EXPECT_EQ (editeur->bouton ("robot").curseurInterne().getTooltip(),
               juce::String::fromUTF8 ("La voix parle sur une seule note (réglée à côté), comme une machine. Les notes du séquenceur la font changer."));
    EXPECT_EQ (editeur->pilule (indicePersonnage ("Robot")).getTooltip(), juce::String::fromUTF8 ("La voix parle sur une seule note, comme une machine."));
    EXPECT_EQ (editeur->pilule (indicePersonnage ("Normal")).getTooltip(), juce::String::fromUTF8 ("Tout à zéro : la voix telle quelle."));
    EXPECT_EQ (editeur->interrupteur ("ternaire").getTooltip(), juce::String::fromUTF8 ("En triolets : trois pas là où il y en avait deux"));
    EXPECT_EQ (editeur->segments ("vitesse").getTooltip(),
               juce::String::fromUTF8 ("La longueur d'un pas : 1/4 = une noire, 1/16 = une double-croche\xe2\x80\xa6"));
    EXPECT_TRUE (editeur->grilleMotif().getTooltip().contains (juce::String::fromUTF8 ("de \xe2\x88\x92" "12 \xc3\xa0 +12")));
}

// Survol du sélecteur : rien sur l'option choisie, `survol` sur une autre.
TEST_F (AvecFenetre, SurvolDesSegments)
{
    editeur->appliquerTheme (true);
    const auto& pal = brimela::theme::paletteSombre;
    auto& s = editeur->segments ("vitesse");
    s.setAlpha (1.0f);
    const auto y = (float) s.getHeight() * 0.5f;
    const auto fondOption0 = [&s] { return s.createComponentSnapshot (s.getLocalBounds()).getPixelAt (9, 15); };

    s.mouseMove (evenementSouris (s, { 120.0f, y }, { 120.0f, y }));
    EXPECT_EQ (s.indiceSurvole(), 2);
    EXPECT_EQ (fondOption0(), pal.surface);

    s.mouseMove (evenementSouris (s, { 20.0f, y }, { 20.0f, y }));
    EXPECT_EQ (s.indiceSurvole(), 0);
    EXPECT_EQ (fondOption0(), pal.survol);

    s.mouseExit (evenementSouris (s, { -5.0f, y }, { -5.0f, y }));
    EXPECT_EQ (s.indiceSurvole(), -1);
    EXPECT_EQ (fondOption0(), pal.surface);
}
