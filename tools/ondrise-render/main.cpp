// ondrise-render : fait passer un fichier audio dans le même OndriseProcessor qu'un hôte charge.
#include "Catalogue.h"
#include "Erreur.h"
#include "LigneDeCommande.h"
#include "Lot.h"
#include "Options.h"
#include "Rendu.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>

int main (int argc, char** argv)
{
    using namespace rendu;
    using namespace reglages;

    const auto args = reglages::lireArguments (argc, argv);
    // Help and version are answered before JUCE is initialised, so they cost no start-up.
    if (reglages::repondreAideOuVersion (args, texteAide(), texteVersion()))
        return 0;

    // Declared outside the try, so JUCE stays initialised until the processor and the renders
    // below have been destroyed, even when an exception unwinds them.
    juce::ScopedJuceInitialiser_GUI juce;
    armerInterruption();
    try
    {
        const auto options = lireOptions (args);
        // Both lists may be asked for in one run; either one ends the program without rendering.
        if (options.listerParametres || options.listerPersonnages)
        {
            OndriseProcessor processeur;
            if (options.listerParametres)
                listerParametres (processeur);
            if (options.listerPersonnages)
                listerPersonnages (processeur);
            return 0;
        }
        // A default-constructed File means that no output folder was given, which selects the
        // single render.
        if (options.dossierSortie != juce::File())
            return rendreLot (options);
        rendreUn (options);
        return 0;
    }
    catch (const Erreur& e)
    {
        std::cerr << "ondrise-render : " << e.message << std::endl;
        return 1;
    }
    catch (const Interruption&)
    {
        // Les fichiers temporaires sont effacés : le signal, rendu au système, finit le programme.
        std::raise (interruption());
        // Reached only if the raised signal did not end the process.
        return 1;
    }
}
