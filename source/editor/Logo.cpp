#include "Logo.h"

namespace logo
{
    namespace
    {
        // Sept barres arrondies, comme une forme d'onde qui s'élève puis retombe.
        juce::Path construireEmbleme()
        {
            constexpr float gauche = 4.5f, droite = 95.5f, milieu = 50.0f;
            constexpr float hauteurs[] { 26.0f, 50.0f, 80.0f, 58.0f, 72.0f, 42.0f, 22.0f };
            constexpr int nombre = (int) std::size (hauteurs);
            constexpr float largeur = 9.0f;
            constexpr float pas = (droite - gauche - largeur) / (float) (nombre - 1);

            juce::Path p;
            for (int i = 0; i < nombre; ++i)
            {
                const auto h = hauteurs[i];
                p.addRoundedRectangle (gauche + (float) i * pas, milieu - h * 0.5f, largeur, h, largeur * 0.5f);
            }
            return p;
        }

        // Les lettres sont tracées au trait (ligne médiane) puis épaissies en contours pleins.
        constexpr float trait = 104.0f;
        constexpr float demi = trait * 0.5f;
        constexpr float capitale = 750.0f;
        constexpr float xHauteur = 540.0f;
        constexpr float approche = 70.0f;   // blanc entre deux lettres

        struct Lettre
        {
            juce::Path trace;    // ligne médiane, épaissie ensuite
            juce::Path plein;    // parties déjà pleines (le point du i)
            float chasse = 0.0f;
        };

        // Un arc d'ellipse de centre (cx, cy), angles en radians depuis midi dans le sens horaire.
        void arc (juce::Path& p, float cx, float cy, float rx, float ry, float de, float a, bool nouveau)
        {
            p.addCentredArc (cx, cy, rx, ry, 0.0f, de, a, nouveau);
        }

        Lettre lettreO()
        {
            Lettre l;
            const float rx = 350.0f - demi, ry = capitale * 0.5f - demi;
            l.trace.addEllipse (demi, -capitale + demi, rx * 2.0f, ry * 2.0f);
            l.chasse = 700.0f;
            return l;
        }

        // Panse ronde de hauteur x, utilisée par d et e.
        constexpr float rPanse = xHauteur * 0.5f - demi;

        Lettre lettreN()
        {
            Lettre l;
            const float g = demi, d = 420.0f - demi, haut = -xHauteur + demi;
            const float r = (d - g) * 0.5f;
            l.trace.startNewSubPath (g, 0.0f);
            l.trace.lineTo (g, haut);
            l.trace.startNewSubPath (g, haut + r);
            arc (l.trace, g + r, haut + r, r, r, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, false);
            l.trace.lineTo (d, 0.0f);
            l.chasse = 420.0f;
            return l;
        }

        Lettre lettreD()
        {
            Lettre l;
            const float cx = demi + rPanse, cy = -xHauteur * 0.5f;
            l.trace.addEllipse (cx - rPanse, cy - rPanse, rPanse * 2.0f, rPanse * 2.0f);
            const float tige = cx + rPanse;
            l.trace.startNewSubPath (tige, -capitale + demi);
            l.trace.lineTo (tige, 0.0f);
            l.chasse = tige + demi;
            return l;
        }

        Lettre lettreR()
        {
            Lettre l;
            const float g = demi, haut = -xHauteur + demi;
            const float r = 150.0f;
            l.trace.startNewSubPath (g, 0.0f);
            l.trace.lineTo (g, haut);
            l.trace.startNewSubPath (g, haut + r);
            arc (l.trace, g + r, haut + r, r, r, -juce::MathConstants<float>::halfPi, 0.0f, false);
            l.trace.lineTo (g + r + 40.0f, haut);
            l.chasse = g + r + 60.0f;
            return l;
        }

        Lettre lettreI()
        {
            Lettre l;
            const float x = demi;
            l.trace.startNewSubPath (x, 0.0f);
            l.trace.lineTo (x, -xHauteur + demi);
            const float rPoint = demi * 1.1f;
            l.plein.addEllipse (x - rPoint, -capitale + 5.0f, rPoint * 2.0f, rPoint * 2.0f);
            l.chasse = trait;
            return l;
        }

        Lettre lettreS()
        {
            Lettre l;
            const float largeur = 380.0f;
            const float g = demi, d = largeur - demi;
            const float haut = -xHauteur + demi, bas = -demi;
            const float milieuY = -xHauteur * 0.5f;
            const float cx = largeur * 0.5f;
            l.trace.startNewSubPath (d - 10.0f, haut + 70.0f);
            l.trace.cubicTo (d - 50.0f, haut - 5.0f, g + 40.0f, haut - 15.0f, g + 5.0f, haut + 110.0f);
            l.trace.cubicTo (g - 20.0f, milieuY - 40.0f, cx - 40.0f, milieuY - 10.0f, cx, milieuY);
            l.trace.cubicTo (cx + 60.0f, milieuY + 15.0f, d + 25.0f, milieuY + 50.0f, d - 5.0f, bas - 105.0f);
            l.trace.cubicTo (d - 40.0f, bas + 15.0f, g + 40.0f, bas + 15.0f, g, bas - 70.0f);
            l.chasse = largeur;
            return l;
        }

        Lettre lettreE()
        {
            Lettre l;
            const float cx = demi + rPanse, cy = -xHauteur * 0.5f;
            l.trace.startNewSubPath (cx - rPanse, cy);
            l.trace.lineTo (cx + rPanse, cy);
            arc (l.trace, cx, cy, rPanse, rPanse, juce::MathConstants<float>::halfPi,
                 juce::MathConstants<float>::halfPi - juce::MathConstants<float>::twoPi * 0.83f, false);
            l.chasse = cx + rPanse + demi;
            return l;
        }

        juce::Path construireMot()
        {
            const Lettre lettres[] { lettreO(), lettreN(), lettreD(), lettreR(), lettreI(), lettreS(), lettreE() };
            const juce::PathStrokeType epaisseur (trait, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

            juce::Path mot;
            float x = 0.0f;
            for (const auto& l : lettres)
            {
                juce::Path plein;
                epaisseur.createStrokedPath (plein, l.trace);
                plein.addPath (l.plein);
                mot.addPath (plein, juce::AffineTransform::translation (x, 0.0f));
                x += l.chasse + approche;
            }
            mot.setUsingNonZeroWinding (true);
            return mot;
        }
    }

    const juce::Path& embleme()
    {
        static const juce::Path p = construireEmbleme();
        return p;
    }

    const juce::Path& motLogo()
    {
        static const juce::Path p = construireMot();
        return p;
    }
}
