#include "Controles.h"
#include "Dessin.h"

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
