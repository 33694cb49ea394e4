#include "Voix.h"

#include "Catalogue.h"
#include "Etat.h"

namespace reglages
{
    void appliquerVoix (OndriseProcessor& processeur, const Voix& voix)
    {
        if (voix.etat != juce::File())
            chargerEtat (processeur, voix.etat);
        if (voix.personnage)
            processeur.appliquerPersonnage (trouverPersonnage (*voix.personnage));
        for (const auto& reglage : voix.reglages)
            appliquerReglage (processeur, reglage);
    }

    void reglerCanaux (OndriseProcessor& processeur, int canaux, double sampleRate, int bloc)
    {
        const auto disposition = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        processeur.setPlayConfigDetails (canaux, canaux, sampleRate, bloc);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (disposition);
        layout.outputBuses.add (disposition);
        processeur.setBusesLayout (layout);
    }
}
