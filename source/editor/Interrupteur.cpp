#include "Controles.h"
#include "Dessin.h"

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
    if (dessin::relacheDedans (*this, e))
        attache->setValueAsCompleteGesture (etat ? 0.0f : 1.0f);
}

void OndriseEditor::Interrupteur::paint (juce::Graphics& g)
{
    using brimela::theme::Palette;
    static constexpr dessin::StylePilule style { &Palette::survol, &Palette::texteSecondaire, false, 12.5f };
    dessin::dessinerPilule (g, *this, libelle, etat, survole, style);
}
