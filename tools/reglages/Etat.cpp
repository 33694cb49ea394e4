#include "Etat.h"

#include "Erreur.h"

#include "shell/BlocEtat.h"

namespace reglages
{
    void chargerEtat (OndriseProcessor& processeur, const juce::File& fichier)
    {
        juce::MemoryBlock bloc;
        if (! fichier.loadFileAsData (bloc))
            throw Erreur { "état illisible : "_u + fichier.getFullPathName() };
        if (lireBlocEtat (bloc.getData(), (int) bloc.getSize()) == nullptr)
            throw Erreur { "ce fichier n'est pas un état d'Ondrise : "_u + fichier.getFullPathName() };
        processeur.setStateInformation (bloc.getData(), (int) bloc.getSize());
    }

    void ecrireAtomiquement (const juce::File& cible, const juce::MemoryBlock& contenu)
    {
        juce::TemporaryFile temporaire (cible);
        if (! temporaire.getFile().replaceWithData (contenu.getData(), contenu.getSize())
            || ! temporaire.overwriteTargetFileWithTemporary())
            throw Erreur { "impossible d'écrire "_u + cible.getFullPathName() };
    }
}
