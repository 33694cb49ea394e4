#include "Controles.h"
#include "Polices.h"
#include "Textes.h"
#include "theme/Palette.h"

#include <cmath>

namespace
{
    constexpr float hauteurRangee = 26.0f;     // rangée marche/arrêt
    constexpr float limiteRangee = 29.0f;      // au-dessus : un geste marche/arrêt
    constexpr float hautNotes = 32.0f;
    constexpr float margeNotes = 62.0f;        // ce que la zone des notes laisse sur la hauteur
    constexpr float hauteurBande = 24.0f;
    constexpr float limiteBande = 27.0f;       // sous H − 27 : un geste sur la bande
    constexpr float retraitNote = 12.0f;       // ±12 à 12 pixels des bords de la zone des notes
    constexpr float largeurTexteEtiquette = 40.0f;

    enum Glisse { aucun = 0, glisseActif = 1, glisseNote = 2, glisseBande = 3 };
}

OndriseEditor::Grille::Grille (OndriseProcessor& p)
    : processeur (p)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

float OndriseEditor::Grille::pasColonne() const noexcept
{
    return ((float) getWidth() - largeurEtiquettes) * 0.0625f;
}

float OndriseEditor::Grille::hauteurNotes() const noexcept
{
    return juce::jmax (0.0f, (float) getHeight() - margeNotes);
}

float OndriseEditor::Grille::opaciteColonne (int k) const noexcept
{
    return (k < nbPas ? 1.0f : opaciteHorsLongueur) * (sequenceurAllume ? 1.0f : opaciteSequenceurEteint);
}

int OndriseEditor::Grille::colonneSous (float x) const noexcept
{
    const auto k = std::floor ((x - largeurEtiquettes) / pasColonne());
    return std::isfinite (k) ? juce::jlimit (0, nombrePas - 1, (int) k) : 0;
}

void OndriseEditor::Grille::noteDepuisY (juce::Point<float> position)
{
    const auto k = colonneSous (position.x);
    const auto demi = hauteurNotes() * 0.5f;
    const auto brute = (demi + hautNotes - position.y) / (demi - retraitNote) * 12.0f;
    const auto v = std::isfinite (brute) ? (int) bornerNote (std::lround (brute)) : 0;

    auto s = processeur.lireMotif()[(size_t) k];
    if (s.note == v)
        return;

    s.note = v;
    processeur.reglerPas (k, s);
}

void OndriseEditor::Grille::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    if (pos.x < largeurEtiquettes)
        return;

    const auto k = colonneSous (pos.x);
    auto s = processeur.lireMotif()[(size_t) k];

    if (pos.y < limiteRangee)
    {
        modeGlisse = glisseActif;
        valeurPeinte = ! s.actif;
        s.actif = valeurPeinte;
        processeur.reglerPas (k, s);
    }
    else if (pos.y > (float) getHeight() - limiteBande)
    {
        modeGlisse = glisseBande;
        s.tape = (s.tape + 1) % 3;
        processeur.reglerPas (k, s);
    }
    else
    {
        modeGlisse = glisseNote;
        noteDepuisY (pos);
    }

    repaint();
}

void OndriseEditor::Grille::mouseDrag (const juce::MouseEvent& e)
{
    if (modeGlisse == glisseActif)
    {
        const auto k = colonneSous (e.position.x);
        auto s = processeur.lireMotif()[(size_t) k];
        if (s.actif == valeurPeinte)
            return;

        s.actif = valeurPeinte;
        processeur.reglerPas (k, s);
        repaint();
    }
    else if (modeGlisse == glisseNote)
    {
        noteDepuisY (e.position);
        repaint();
    }
}

void OndriseEditor::Grille::mouseUp (const juce::MouseEvent&)
{
    modeGlisse = aucun;
}

void OndriseEditor::Grille::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    if (modeGlisse != aucun || pos.x < largeurEtiquettes || pos.y < hautNotes || pos.y > hautNotes + hauteurNotes())
        return;

    const auto k = colonneSous (pos.x);
    auto s = processeur.lireMotif()[(size_t) k];
    s.note = 0;
    processeur.reglerPas (k, s);
    repaint();
}

void OndriseEditor::Grille::paint (juce::Graphics& g)
{
    const auto& pal = *brimela::theme::paletteCourante;
    const auto motif = processeur.lireMotif();
    const auto H = (float) getHeight();
    const auto c = pasColonne();
    const auto d = juce::jmax (0.0f, c - 5.0f);
    const auto hn = hauteurNotes();
    const auto y0 = hautNotes + hn * 0.5f;
    const auto unDemiTon = (hn * 0.5f - retraitNote) / 12.0f;
    const auto basBande = H - hauteurBande;

    g.setColour (pal.texteDiscret);
    g.setFont (polices::sans (10.0f, true));
    const auto etiquette = [&g] (const juce::String& texte, float y, float h)
    {
        g.drawText (texte, juce::Rectangle<float> (0.0f, y, largeurTexteEtiquette, h), juce::Justification::centredRight, true);
    };
    etiquette (textes::etiquettePas(), 0.0f, hauteurRangee);
    etiquette (textes::etiquetteNote(), hautNotes, hn);
    etiquette (textes::etiquetteTape(), basBande, hauteurBande);

    const auto policeNumero = polices::sans (11.5f, true);
    const auto policeNote = polices::mono (10.5f, true);
    const auto policeBande = polices::sans (10.0f, true);

    for (int k = 0; k < nombrePas; ++k)
    {
        const auto& s = motif[(size_t) k];
        const auto x = largeurEtiquettes + (float) k * c + 2.5f;

        // Tout ce qui appartient à la colonne passe par un calque de son opacité.
        const juce::Graphics::ScopedSaveState sauvegarde (g);
        g.reduceClipRegion (juce::Rectangle<float> (largeurEtiquettes + (float) k * c, 0.0f, c, H).getSmallestIntegerContainer());
        g.beginTransparencyLayer (opaciteColonne (k));

        if (sequenceurAllume && k == pasEnCours)
        {
            g.setColour (pal.colonneLecture);
            g.fillRoundedRectangle (largeurEtiquettes + (float) k * c + 1.0f, 0.0f, juce::jmax (0.0f, c - 2.0f), H, 6.0f);
        }

        const juce::Rectangle<float> haut (x, 0.0f, d, hauteurRangee);
        if (s.actif)
        {
            g.setGradientFill (juce::ColourGradient (pal.choixDebut, x, 0.0f, pal.choixFin, x + d, 0.0f, false));
            g.fillRoundedRectangle (haut, 5.0f);
        }
        else
        {
            g.setColour (pal.surface);
            g.fillRoundedRectangle (haut, 5.0f);
            g.setColour (pal.contour);
            g.drawRoundedRectangle (x + 0.5f, 0.5f, juce::jmax (0.0f, d - 1.0f), hauteurRangee - 1.0f, 5.0f, 1.0f);
        }

        g.setColour (s.actif ? pal.texteSurChoix : pal.texteDiscret);
        g.setFont (policeNumero);
        g.drawText (juce::String (k + 1), haut, juce::Justification::centred, true);

        g.setColour (pal.surface);
        g.fillRoundedRectangle (x, hautNotes, d, hn, 5.0f);
        g.setColour (pal.contour);
        g.drawLine (x + 3.0f, y0, x + d - 3.0f, y0, 1.0f);

        if (s.note != 0)
        {
            const auto yv = y0 - (float) s.note * unDemiTon;
            const juce::Rectangle<float> barre (x + 4.0f, juce::jmin (y0, yv), d - 8.0f, std::abs (yv - y0));
            g.setGradientFill (juce::ColourGradient (pal.valeurDebut, 0.0f, barre.getY(), pal.valeurFin, 0.0f, barre.getBottom(), false));
            g.fillRoundedRectangle (barre, 3.0f);

            const auto texte = (s.note > 0 ? juce::String ("+") : textes::moins()) + juce::String (std::abs (s.note));
            g.setColour (pal.texte);
            g.setFont (policeNote);
            g.drawText (texte, juce::Rectangle<float> (x, s.note > 0 ? yv - 13.0f : yv + 1.0f, d, 12.0f),
                        juce::Justification::centred, true);
        }
        else
        {
            g.setColour (pal.texteDiscret);
            g.fillEllipse (x + d * 0.5f - 2.0f, y0 - 2.0f, 4.0f, 4.0f);
        }

        const juce::Rectangle<float> bande (x, basBande, d, hauteurBande);
        g.setColour (s.tape != sansTape ? pal.bandeActive : pal.surface);
        g.fillRoundedRectangle (bande, 5.0f);
        g.setColour (pal.contour);
        g.drawRoundedRectangle (x + 0.5f, H - 23.5f, juce::jmax (0.0f, d - 1.0f), 23.0f, 5.0f, 1.0f);

        const auto texteBande = s.tape == tapeStop ? textes::tapeStop() : (s.tape == tapeStart ? textes::tapeStart() : textes::sansTape());
        g.setColour (s.tape != sansTape ? pal.texteBandeActive : pal.texteDiscret);
        g.setFont (policeBande);
        g.drawFittedText (texteBande, bande.toNearestInt(), juce::Justification::centred, 1, 0.7f);

        g.endTransparencyLayer();
    }
}
