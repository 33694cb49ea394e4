#include "Controles.h"
#include "Dessin.h"
#include "Polices.h"
#include "theme/Palette.h"

OndriseEditor::Pilule::Pilule (const juce::String& texte)
    : libelle (texte)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void OndriseEditor::Pilule::mouseEnter (const juce::MouseEvent&)
{
    survolee = true;
    repaint();
}

void OndriseEditor::Pilule::mouseExit (const juce::MouseEvent&)
{
    survolee = false;
    repaint();
}

void OndriseEditor::Pilule::mouseUp (const juce::MouseEvent& e)
{
    if (reallyContains (e.position, false) && auClic)
        auClic();
}

void OndriseEditor::Pilule::paint (juce::Graphics& g)
{
    const auto& pal = *brimela::theme::paletteCourante;
    const auto p = dessin::pilule (*this);
    const auto coin = p.getHeight() * 0.5f;

    if (choisie)
    {
        g.setGradientFill (dessin::degradeChoix (pal, 0.5f, p.getWidth() + 0.5f));
        g.fillRoundedRectangle (p, coin);
        if (survolee)
        {
            g.setColour (pal.refletSurvol);
            g.fillRoundedRectangle (p, coin);
        }
        g.setColour (pal.texteSurChoix);
        g.setFont (polices::sans (13.0f, true));
    }
    else
    {
        g.setColour (survolee ? pal.surfaceSurvol : pal.surface);
        g.fillRoundedRectangle (p, coin);
        g.setColour (survolee ? pal.accent : pal.contour);
        g.drawRoundedRectangle (p, coin, 1.0f);
        g.setColour (survolee ? pal.texte : pal.texteSecondaire);
        g.setFont (polices::sans (12.5f, true));
    }

    g.drawFittedText (libelle, 8, 0, juce::jmax (0, getWidth() - 16), juce::jmax (0, getHeight()),
                      juce::Justification::centred, 1, 0.8f);
}
