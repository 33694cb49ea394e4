#include "Controles.h"
#include "Dessin.h"
#include "Polices.h"

OndriseEditor::Interrupteur::Interrupteur (juce::RangedAudioParameter& parametre, const juce::String& libelleInterrupteur,
                                           std::function<void()> changement)
    : libelle (libelleInterrupteur),
      auChangement (std::move (changement))
{
    attache = std::make_unique<juce::ParameterAttachment> (parametre, [this] (float valeur)
    {
        etat = valeur > 0.5f;
        repaint();
        if (auChangement)
            auChangement();
    }, nullptr);

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    attache->sendInitialUpdate();
}

void OndriseEditor::Interrupteur::mouseEnter (const juce::MouseEvent&)
{
    survole = true;
    repaint();
}

void OndriseEditor::Interrupteur::mouseExit (const juce::MouseEvent&)
{
    survole = false;
    repaint();
}

void OndriseEditor::Interrupteur::mouseUp (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    if (pos.x >= 0 && pos.x < getWidth() && pos.y >= 0 && pos.y < getHeight())
        attache->setValueAsCompleteGesture (etat ? 0.0f : 1.0f);
}

void OndriseEditor::Interrupteur::paint (juce::Graphics& g)
{
    const auto& pal = *brimela::theme::paletteCourante;
    const auto p = dessin::pilule (*this);
    const auto coin = p.getHeight() * 0.5f;

    if (etat)
    {
        g.setGradientFill (dessin::degradeChoix (pal, 0.5f, p.getWidth() + 0.5f));
        g.fillRoundedRectangle (p, coin);
    }
    else
    {
        g.setColour (survole ? pal.survol : pal.surface);
        g.fillRoundedRectangle (p, coin);
        g.setColour (survole ? pal.accent : pal.contour);
        g.drawRoundedRectangle (p, coin, 1.0f);
    }

    g.setColour (etat ? pal.texteSurChoix : pal.texteSecondaire);
    g.setFont (polices::sans (12.5f, true));
    g.drawFittedText (libelle, 8, 0, juce::jmax (0, getWidth() - 16), juce::jmax (0, getHeight()),
                      juce::Justification::centred, 1, 0.8f);
}
