#include "Controles.h"
#include "Polices.h"
#include "theme/Palette.h"
#include "theme/SansDessin.h"

namespace
{
    constexpr float debutCourse = juce::MathConstants<float>::pi * 1.25f;
    constexpr float course = juce::MathConstants<float>::pi * 1.5f;
    constexpr float epaisseurArc = 6.0f;
    constexpr float epaisseurAiguille = 2.6f;
    constexpr int hauteurTextes = 34;
    constexpr int hauteurLibelle = 17;
    constexpr int pixelsCourseComplete = 220;

    juce::Point<float> surCercle (juce::Point<float> centre, float rayon, float angle)
    {
        return { centre.x + rayon * std::sin (angle), centre.y - rayon * std::cos (angle) };
    }
}

OndriseEditor::Bouton::Bouton (juce::AudioProcessorValueTreeState& arbre, const juce::String& id,
                               const juce::String& libelleBouton, const juce::String& aide, bool depuisZero)
    : libelle (libelleBouton),
      arcDepuisZero (depuisZero),
      parametre (*arbre.getParameter (id))
{
    curseur.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    curseur.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    const auto& plage = parametre.getNormalisableRange();
    const auto defaut = plage.snapToLegalValue (plage.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parametre.getDefaultValue())));
    curseur.setDoubleClickReturnValue (true, (double) defaut);
    curseur.setMouseDragSensitivity (pixelsCourseComplete);
    curseur.setLookAndFeel (&brimela::theme::SansDessin::partage());
    curseur.onValueChange = [this] { repaint(); };
    curseur.setTooltip (aide);
    addAndMakeVisible (curseur);

    attache = std::make_unique<juce::SliderParameterAttachment> (parametre, curseur, nullptr);

    setInterceptsMouseClicks (false, true);
}

void OndriseEditor::Bouton::allumer (bool b)
{
    if (b == allume)
        return;

    allume = b;
    setAlpha (b ? 1.0f : opaciteEteinte);
}

juce::String OndriseEditor::Bouton::texteValeur() const
{
    auto texte = parametre.getCurrentValueAsText().replaceCharacter ('.', ',');
    if (parametre.getLabel().isNotEmpty())
        texte << " " << parametre.getLabel();
    return texte;
}

void OndriseEditor::Bouton::resized()
{
    curseur.setBounds (5, 5, juce::jmax (0, getWidth() - 10), juce::jmax (0, getHeight() - 44));
}

void OndriseEditor::Bouton::paint (juce::Graphics& g)
{
    const auto& pal = *brimela::theme::paletteCourante;
    const auto zone = curseur.getBounds().toFloat();
    const auto carre = juce::Rectangle<float> (zone.getX() + 4.0f, zone.getY() + 4.0f,
                                               juce::jmax (0.0f, zone.getWidth() - 8.0f), juce::jmax (0.0f, zone.getHeight() - 8.0f));
    const auto r = juce::jmin (carre.getWidth(), carre.getHeight()) * 0.5f;
    const auto centre = carre.getCentre();

    const auto proportion = [this] (double v) { return (float) curseur.valueToProportionOfLength (v); };
    const auto a = debutCourse + proportion (curseur.getValue()) * course;
    const auto b = arcDepuisZero ? debutCourse + proportion (0.0) * course : debutCourse;
    const juce::PathStrokeType trait (epaisseurArc, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path rail;
    rail.addCentredArc (centre.x, centre.y, r, r, 0.0f, debutCourse, debutCourse + course, true);
    g.setColour (pal.rail);
    g.strokePath (rail, trait);

    if (std::abs (a - b) > 0.01f)
    {
        juce::Path valeur;
        valeur.addCentredArc (centre.x, centre.y, r, r, 0.0f, juce::jmin (a, b), juce::jmax (a, b), true);
        g.setGradientFill (juce::ColourGradient (pal.valeurDebut, carre.getBottomLeft(), pal.valeurFin, carre.getTopRight(), false));
        g.strokePath (valeur, trait);
    }

    g.setColour (pal.texte);
    g.drawLine (juce::Line<float> (surCercle (centre, 0.42f * r, a), surCercle (centre, r - 2.0f, a)), epaisseurAiguille);

    const auto m = juce::jmin (getHeight(), hauteurTextes);
    const auto n = juce::jmin (m, hauteurLibelle);
    g.setFont (polices::sans (12.5f, true));
    g.drawFittedText (libelle, 0, getHeight() - m, getWidth(), n, juce::Justification::centred, 1, 0.75f);

    g.setColour (pal.texteDiscret);
    g.setFont (polices::mono (11.0f, false));
    g.drawFittedText (texteValeur(), 0, getHeight() - m + n, getWidth(), m - n, juce::Justification::centred, 1, 0.8f);
}
