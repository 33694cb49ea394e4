#include "Memoire.h"

#include "Erreur.h"
#include "Etat.h"

namespace micro
{
    using namespace reglages;

    namespace
    {
        juce::File dossierConfiguration()
        {
            const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
            // Un chemin relatif est à ignorer, comme le veut la spécification XDG.
            if (juce::File::isAbsolutePath (xdg))
                return juce::File (xdg);
            return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
        }
    }

    Memoire::Memoire() : chemin (dossierConfiguration().getChildFile ("ondrise").getChildFile ("micro.etat")) {}

    void Memoire::relire (OndriseProcessor& processeur)
    {
        if (! chemin.existsAsFile())
            return;
        chargerEtat (processeur, chemin);
        chemin.loadFileAsData (dernier);
    }

    void Memoire::retenir (OndriseProcessor& processeur)
    {
        juce::MemoryBlock etat;
        processeur.getStateInformation (etat);
        if (etat == dernier)
            return;
        if (! chemin.getParentDirectory().createDirectory())
            throw Erreur { "impossible de créer "_u + chemin.getParentDirectory().getFullPathName() };
        ecrireAtomiquement (chemin, etat);
        dernier = std::move (etat);
    }
}
