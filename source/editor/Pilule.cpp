#include "Controles.h"
#include "Dessin.h"
#include "Polices.h"

// Le dessin des pilules, partagé avec les interrupteurs.
namespace dessin
{
    void dessinerPilule (juce::Graphics& g, const juce::Component& c, const juce::String& libelle, bool choisie,
                         bool survolee, const StylePilule& style)
    {
        const auto& pal = *brimela::theme::paletteCourante;
        const auto p = pilule (c);
        const auto coin = p.getHeight() * 0.5f;

        if (choisie)
        {
            g.setGradientFill (degradeChoix (pal, 0.5f, p.getWidth() + 0.5f));
            g.fillRoundedRectangle (p, coin);
            if (survolee && style.refletChoisie)
            {
                g.setColour (pal.refletSurvol);
                g.fillRoundedRectangle (p, coin);
            }
            g.setColour (pal.texteSurChoix);
            g.setFont (polices::sans (style.policeChoisie, true));
        }
        else
        {
            g.setColour (survolee ? pal.*style.fondSurvol : pal.surface);
            g.fillRoundedRectangle (p, coin);
            g.setColour (survolee ? pal.accent : pal.contour);
            g.drawRoundedRectangle (p, coin, 1.0f);
            g.setColour (survolee ? pal.*style.texteSurvol : pal.texteSecondaire);
            g.setFont (polices::sans (12.5f, true));
        }

        g.drawFittedText (libelle, 8, 0, juce::jmax (0, c.getWidth() - 16), juce::jmax (0, c.getHeight()),
                          juce::Justification::centred, 1, 0.8f);
    }
}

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
    if (dessin::relacheDedans (*this, e) && auClic)
        auClic();
}

void OndriseEditor::Pilule::paint (juce::Graphics& g)
{
    using brimela::theme::Palette;
    static constexpr dessin::StylePilule style { &Palette::surfaceSurvol, &Palette::texte, true, 13.0f };
    dessin::dessinerPilule (g, *this, libelle, choisie, survolee, style);
}
