#include "Controles.h"
#include "Dessin.h"
#include "Polices.h"

#include <cmath>

OndriseEditor::Segments::Segments (juce::RangedAudioParameter& parametre, const juce::StringArray& optionsSegments)
    : options (optionsSegments)
{
    attache = std::make_unique<juce::ParameterAttachment> (parametre, [this] (float valeur)
    {
        const auto i = (int) std::lround (valeur);
        choix = i < 0 ? 0 : juce::jmin (i, options.size() - 1);
        repaint();
    }, nullptr);

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    attache->sendInitialUpdate();
}

int OndriseEditor::Segments::optionSous (int x) const noexcept
{
    const auto n = options.size();
    const auto d = getWidth() >= 2 ? getWidth() : 1;
    return juce::jlimit (0, juce::jmax (0, n - 1), n * x / d);
}

void OndriseEditor::Segments::mouseMove (const juce::MouseEvent& e)
{
    const auto k = optionSous (e.x);
    if (k != indexSurvol)
    {
        indexSurvol = k;
        repaint();
    }
}

void OndriseEditor::Segments::mouseExit (const juce::MouseEvent&)
{
    indexSurvol = -1;
    repaint();
}

void OndriseEditor::Segments::mouseUp (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    if (pos.x < 0 || pos.x >= getWidth() || pos.y < 0 || pos.y >= getHeight())
        return;

    const auto k = optionSous (pos.x);
    if (k != choix)
        attache->setValueAsCompleteGesture ((float) k);
}

void OndriseEditor::Segments::paint (juce::Graphics& g)
{
    const auto& pal = *brimela::theme::paletteCourante;
    const auto p = dessin::pilule (*this);

    g.setColour (pal.surface);
    g.fillRoundedRectangle (p, p.getHeight() * 0.5f);
    g.setColour (pal.contour);
    g.drawRoundedRectangle (p, p.getHeight() * 0.5f, 1.0f);

    const auto n = options.size();
    if (n < 1)
        return;

    const auto e = p.getWidth() / (float) n;
    const auto s = juce::jmax (0.0f, e - 5.0f);
    const auto t = juce::jmax (0.0f, p.getHeight() - 5.0f);
    g.setFont (polices::sans (12.5f, true));

    for (int i = 0; i < n; ++i)
    {
        const juce::Rectangle<float> segment ((float) i * e + 3.0f, 3.0f, s, t);

        if (i == choix)
        {
            g.setGradientFill (dessin::degradeChoix (pal, segment.getX(), segment.getRight()));
            g.fillRoundedRectangle (segment, t * 0.5f);
        }
        else if (i == indexSurvol)
        {
            g.setColour (pal.survol);
            g.fillRoundedRectangle (segment, t * 0.5f);
        }

        g.setColour (i == choix ? pal.texteSurChoix : pal.texteSecondaire);
        g.drawText (options[i], segment, juce::Justification::centred, true);
    }
}
