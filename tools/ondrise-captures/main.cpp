// Rend la fenêtre d'Ondrise en PNG, sans écran, dans les deux thèmes, à l'échelle 1 et 2 :
//   ondrise-captures [DOSSIER]    (par défaut docs/)
// L'état montré est réaliste : le personnage « Arpège », séquenceur allumé, un pas en cours.

#include "Captures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto dossier = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "docs");
    if (! dossier.createDirectory())
    {
        std::cerr << "impossible de créer " << dossier.getFullPathName() << "\n";
        return 1;
    }

    const auto fichiers = captures::ecrireCaptures (dossier);
    for (const auto& f : fichiers)
        std::cout << f.getFullPathName() << "\n";

    return fichiers.size() == 4 ? 0 : 1;
}
