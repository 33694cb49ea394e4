// ondrise-icone : l'icône de l'application (l'emblème du logo sur un carré arrondi, couleurs du thème
// sombre), rendue en PNG à la taille voulue pour les paquets.
//   ondrise-icone FICHIER.png TAILLE
#include "editor/Logo.h"
#include "theme/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
    juce::Image dessiner (int taille)
    {
        const auto& pal = brimela::theme::paletteSombre;
        juce::Image image (juce::Image::ARGB, taille, taille, true);
        juce::Graphics g (image);
        const auto cote = (float) taille;
        g.setColour (pal.fond);
        g.fillRoundedRectangle (0.0f, 0.0f, cote, cote, cote * 0.18f);

        // L'emblème couvre x 4,5 … 95,5 de son carré de 100 : centré, à 80 % du côté.
        const auto echelle = cote * 0.8f / 91.0f;
        juce::Path embleme (logo::embleme());
        embleme.applyTransform (juce::AffineTransform::translation (-50.0f, -50.0f).scaled (echelle).translated (cote / 2.0f, cote / 2.0f));
        const auto cadre = embleme.getBounds();
        g.setGradientFill (juce::ColourGradient (pal.logoDebut, cadre.getBottomLeft(), pal.logoFin, cadre.getTopRight(), false));
        g.fillPath (embleme);
        return image;
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto taille = argc == 3 ? juce::String (argv[2]).getIntValue() : 0;
    if (taille < 16 || taille > 1024)
    {
        std::cerr << "usage : ondrise-icone FICHIER.png TAILLE (16 à 1024)\n";
        return 1;
    }

    const auto fichier = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    juce::TemporaryFile temporaire (fichier);
    {
        juce::FileOutputStream sortie (temporaire.getFile());
        juce::PNGImageFormat png;
        if (! sortie.openedOk() || ! png.writeImageToStream (dessiner (taille), sortie))
        {
            std::cerr << "ondrise-icone : écriture impossible : " << fichier.getFullPathName() << "\n";
            return 1;
        }
    }
    if (! temporaire.overwriteTargetFileWithTemporary())
    {
        std::cerr << "ondrise-icone : écriture impossible : " << fichier.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
