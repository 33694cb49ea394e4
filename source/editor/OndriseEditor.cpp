#include "OndriseEditor.h"

#include "Controles.h"
#include "Logo.h"
#include "Polices.h"
#include "Textes.h"
#include "shell/Personnages.h"
#include "theme/Palette.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
    constexpr int delaiInfobulleMs = 500;
    constexpr float espacementTitres = 0.12f;
    constexpr int retraitDescription = 149;
    constexpr int retraitSousTitre = 96;
    constexpr int retraitTempo = 492;
    constexpr int retardParDefautMs = 46;

    // Le logo : capitales de 15 pixels ; l'emblème fait une fois et demie cette hauteur.
    constexpr float hauteurCapitale = 15.0f;
    constexpr float echelleEmbleme = hauteurCapitale * 1.5f / 80.0f;
    constexpr float echelleMot = hauteurCapitale / 750.0f;
    constexpr float bordGaucheEmbleme = 4.5f;
    constexpr float bordDroitEmbleme = 95.5f;

    bool engage (const juce::RangedAudioParameter& p)
    {
        return p.convertFrom0to1 (p.getValue()) > 0.5f;
    }

    template <class Controle>
    Controle* chercher (const std::vector<std::pair<const char*, std::unique_ptr<Controle>>>& controles, const juce::String& id)
    {
        const auto c = std::find_if (controles.begin(), controles.end(), [&id] (const auto& paire) { return id == paire.first; });
        return c != controles.end() ? c->second.get() : nullptr;
    }

    template <class Controle>
    Controle& trouver (const std::vector<std::pair<const char*, std::unique_ptr<Controle>>>& controles, const juce::String& id)
    {
        auto* c = chercher (controles, id);
        jassert (c != nullptr);
        return *c;
    }
}

OndriseEditor::OndriseEditor (OndriseProcessor& p)
    : AudioProcessorEditor (p),
      processeur (p),
      infobulles (this, delaiInfobulleMs),
      suivi ([this] (bool sombre) { appliquerTheme (sombre); })
{
    auto& arbre = processeur.parametres();

    for (const auto panneau : panneaux)
        for (const auto* d : parametresDuPanneau (panneau))
            creerControle (*d);
    for (auto& [id, b] : boutons)
        addAndMakeVisible (*b);

    for (int i = 0; i < nombrePersonnages; ++i)
    {
        auto pilule = std::make_unique<Pilule> (processeur.nomPersonnage (i));
        pilule->setTooltip (processeur.descriptionPersonnage (i));
        pilule->auClic = [this, i] { appliquerPersonnage (i); };
        addAndMakeVisible (*pilule);
        pilules.push_back (std::move (pilule));
    }

    grille = std::make_unique<Grille> (processeur);
    grille->setTooltip (textes::aideGrille());
    for (auto* c : controlesRangee)
        addAndMakeVisible (*c);
    addAndMakeVisible (*grille);

    // La grille joue le motif quand le séquenceur est allumé, sur le nombre de pas réglé.
    sequence = arbre.getParameter ("sequence");
    longueurBrut = arbre.getRawParameterValue ("longueur");

    // Le texte dessiné par le framework (bulles d'aide, menus) prend la même famille que la fenêtre.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (polices::familleSans());
    setLookAndFeel (&apparenceV4);
    appliquerTheme (suivi.sombre);
    setSize (largeur, hauteur);

    rafraichir();
    startTimer (periodeMs);
}

void OndriseEditor::creerControle (const DescriptionParametre& d)
{
    auto& p = *processeur.parametres().getParameter (d.id);
    juce::Component* composant = nullptr;
    Bouton* bouton = nullptr;

    switch (d.genre)
    {
        case Genre::continu:
        case Genre::entier:
            boutons.emplace_back (d.id, std::make_unique<Bouton> (processeur.parametres(), d.id, textes::u (d.libelle),
                                                                  textes::u (d.aide), d.depuisZero));
            composant = bouton = boutons.back().second.get();
            break;
        case Genre::interrupteur:
            interrupteurs.emplace_back (d.id, std::make_unique<Interrupteur> (p, textes::u (d.libelle), [this]
            {
                // Allumer un interrupteur rallume sans attendre ce qui dépend de lui.
                rafraichirAllumages();
                repaint();
            }));
            composant = interrupteurs.back().second.get();
            interrupteurs.back().second->setTooltip (textes::u (d.aide));
            controlesRangee.push_back (composant);
            break;
        case Genre::choix:
            lesSegments.emplace_back (d.id, std::make_unique<Segments> (p, d.textesChoix()));
            composant = lesSegments.back().second.get();
            lesSegments.back().second->setTooltip (textes::u (d.aide));
            controlesRangee.push_back (composant);
            break;
    }

    if (d.allumePar != nullptr)
        allumages.push_back ({ composant, bouton, processeur.parametres().getParameter (d.allumePar) });
}

OndriseEditor::Bouton& OndriseEditor::bouton (const juce::String& id) const             { return trouver (boutons, id); }
OndriseEditor::Interrupteur& OndriseEditor::interrupteur (const juce::String& id) const { return trouver (interrupteurs, id); }
OndriseEditor::Segments& OndriseEditor::segments (const juce::String& id) const         { return trouver (lesSegments, id); }

juce::Component& OndriseEditor::controle (const juce::String& id) const
{
    if (auto* b = chercher (boutons, id))
        return *b;
    if (auto* i = chercher (interrupteurs, id))
        return *i;
    return segments (id);
}

OndriseEditor::~OndriseEditor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

// --- Thème ---

void OndriseEditor::appliquerTheme (bool sombre)
{
    using namespace brimela::theme;

    paletteCourante = sombre ? &paletteSombre : &paletteClaire;
    apparenceV4.setColourScheme (sombre ? juce::LookAndFeel_V4::getDarkColourScheme()
                                        : juce::LookAndFeel_V4::getLightColourScheme());

    if (! sombre)
    {
        const auto& pal = paletteClaire;
        apparenceV4.setColour (juce::TooltipWindow::backgroundColourId, pal.surface);
        apparenceV4.setColour (juce::TooltipWindow::textColourId, pal.texte);
        apparenceV4.setColour (juce::TooltipWindow::outlineColourId, pal.contour);
        apparenceV4.setColour (juce::PopupMenu::backgroundColourId, pal.surface);
        apparenceV4.setColour (juce::PopupMenu::textColourId, pal.texte);
        apparenceV4.setColour (juce::PopupMenu::highlightedBackgroundColourId, pal.surfaceSurvol);
        apparenceV4.setColour (juce::PopupMenu::highlightedTextColourId, pal.texte);
    }

    sendLookAndFeelChange();
    repaint();
}

// --- Rafraîchissement ---

void OndriseEditor::timerCallback()
{
    // Le sondage rattrape une notification perdue ; la comparaison du suivi évite le double emploi.
    if (++compteurTicks >= ticksParSondage)
    {
        compteurTicks = 0;
        suivi.darkModeSettingChanged();
    }

    rafraichir();
}

void OndriseEditor::rafraichir()
{
    const auto pas = processeur.moteurVoix().pasCourant();
    const auto n = juce::jlimit (1, nombrePas, (int) std::lround (longueurBrut->load()));
    if (pas != grille->pasEnCours || n != grille->nbPas)
    {
        grille->pasEnCours = pas;
        grille->nbPas = n;
        grille->repaint();
    }

    const auto c = processeur.personnageActuel();
    if (c != dernierPersonnage)
    {
        dernierPersonnage = c;
        for (size_t i = 0; i < pilules.size(); ++i)
        {
            pilules[i]->choisie = (int) i == c;
            pilules[i]->repaint();
        }
    }

    rafraichirAllumages();
}

void OndriseEditor::rafraichirAllumages()
{
    if (grille == nullptr)
        return;

    for (const auto& a : allumages)
    {
        const auto allume = engage (*a.source);
        if (a.bouton != nullptr)
            a.bouton->allumer (allume);
        else
            a.controle->setAlpha (allume ? 1.0f : Interrupteur::opaciteEteinte);
    }

    if (grille->sequenceurAllume != engage (*sequence))
    {
        grille->sequenceurAllume = ! grille->sequenceurAllume;
        grille->repaint();
    }
}

void OndriseEditor::appliquerPersonnage (int indice)
{
    processeur.appliquerPersonnage (indice);
    grille->repaint();
    dernierPersonnage = -2;
}

// --- Mise en page ---

void OndriseEditor::resized()
{
    miseEnPageCourante = mettreEnPage (getWidth(), getHeight());
    for (size_t i = 0; i < pilules.size(); ++i)
        pilules[i]->setBounds (miseEnPageCourante.pilules[i]);
    for (const auto& [id, zone] : miseEnPageCourante.controles)
        controle (id).setBounds (zone);
    grille->setBounds (miseEnPageCourante.grille);
}

// --- Dessin ---

juce::String OndriseEditor::ligneRetard() const
{
    const auto frequence = processeur.getSampleRate();
    const auto ms = frequence > 0.0 ? (int) std::lround (processeur.moteurVoix().latence() * 1000.0 / frequence)
                                    : retardParDefautMs;
    return processeur.wrapperType == juce::AudioProcessor::wrapperType_Standalone ? textes::ligneRetardDirect (ms) : textes::ligneRetard (ms);
}

juce::String OndriseEditor::ligneTempo() const
{
    const auto tempo = processeur.moteurVoix().tempoCourant();
    const auto texte = tempo == std::floor (tempo) ? juce::String ((juce::int64) tempo) : juce::String (tempo, 1);
    return textes::ligneTempo (texte);
}

void OndriseEditor::dessinerPanneau (juce::Graphics& g, juce::Rectangle<int> zone, const juce::String& titre) const
{
    const auto& pal = *brimela::theme::paletteCourante;
    const auto r = zone.toFloat();

    g.setColour (pal.surface);
    g.fillRoundedRectangle (r, 10.0f);
    g.setColour (pal.bordure);
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f),
                            juce::jmax (0.0f, r.getHeight() - 1.0f), 10.0f, 1.0f);

    if (titre.isNotEmpty())
    {
        g.setColour (pal.titreSection);
        g.setFont (polices::sans (10.5f, true).withExtraKerningFactor (espacementTitres));
        g.drawText (titre, zone.getX() + 12, zone.getY(), juce::jmax (0, zone.getWidth() - 24), 22,
                    juce::Justification::centredLeft, true);
    }
}

void OndriseEditor::paint (juce::Graphics& g)
{
    const auto& pal = *brimela::theme::paletteCourante;
    const auto& z = miseEnPageCourante;

    g.fillAll (pal.fond);

    // Logo : l'emblème posé sur le bord gauche de l'en-tête, le mot à sa droite.
    const auto cy = (float) (z.entete.getY() + z.entete.getHeight() / 2);
    const auto gauche = (float) z.entete.getX();
    const auto placementEmbleme = juce::AffineTransform::scale (echelleEmbleme)
                                      .translated (gauche - bordGaucheEmbleme * echelleEmbleme, cy - 50.0f * echelleEmbleme);
    juce::Path embleme (logo::embleme());
    embleme.applyTransform (placementEmbleme);
    const auto cadre = embleme.getBounds();
    g.setGradientFill (juce::ColourGradient (pal.logoDebut, cadre.getBottomLeft(), pal.logoFin, cadre.getTopRight(), false));
    g.fillPath (embleme);

    const auto droiteEmbleme = gauche + (bordDroitEmbleme - bordGaucheEmbleme) * echelleEmbleme;
    g.setColour (pal.titre);
    g.fillPath (logo::motLogo(), juce::AffineTransform::scale (echelleMot)
                                     .translated (droiteEmbleme + hauteurCapitale * 0.35f, cy + hauteurCapitale * 0.5f));

    g.setColour (pal.texteDiscret);
    g.setFont (polices::sans (12.0f, false));
    g.drawText (textes::description(), z.entete.getX() + retraitDescription, z.entete.getY(),
                juce::jmax (0, z.entete.getWidth() - retraitDescription), z.entete.getHeight(),
                juce::Justification::centredLeft, true);
    g.setFont (polices::sans (10.5f, false));
    g.drawText (ligneRetard(), z.entete, juce::Justification::centredRight, false);

    const auto& zp = z.personnages;
    g.setColour (pal.titreSection);
    g.setFont (polices::sans (10.5f, true).withExtraKerningFactor (espacementTitres));
    g.drawText (textes::titrePersonnages(), zp.getX(), zp.getY(), zp.getWidth(), 16, juce::Justification::centredLeft, true);
    g.setColour (pal.texteDiscret);
    g.setFont (polices::sans (10.5f, false));
    g.drawText (textes::sousTitrePersonnages(), zp.getX() + retraitSousTitre, zp.getY(),
                juce::jmax (0, zp.getWidth() - retraitSousTitre), 16, juce::Justification::centredLeft, true);

    dessinerPanneau (g, z.voix, textes::titrePanneau (Panneau::voix));
    dessinerPanneau (g, z.texture, textes::titrePanneau (Panneau::texture));
    dessinerPanneau (g, z.sequence, textes::titrePanneau (Panneau::sequence));
    dessinerPanneau (g, z.sectionSequenceur, textes::titrePanneau (Panneau::pied));

    const auto& rangee = z.rangeeSequenceur;
    g.setColour (pal.texteDiscret);
    g.setFont (polices::sans (11.0f, false));
    g.drawText (ligneTempo(), rangee.getX() + retraitTempo, rangee.getY(), juce::jmax (0, rangee.getWidth() - retraitTempo),
                rangee.getHeight(), juce::Justification::centredLeft, true);

    g.setColour (pal.bordure);
    g.fillRect (z.colonneDroite.getX() - 6, z.colonneDroite.getY() + 4, 1, z.colonneDroite.getHeight() - 8);
}
