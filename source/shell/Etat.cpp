#include "OndriseProcessor.h"

#include "shell/TexteMotif.h"

// L'état tient dans l'arbre des paramètres : les dix-sept valeurs, et le motif en propriété « pas ».

void OndriseProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    ecrireProprietePas();

    if (const auto xml = arbre.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void OndriseProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (typeArbre))
        return;

    arbre.replaceState (juce::ValueTree::fromXml (*xml));

    Motif motif = moteur.lireMotif();
    if (texteEnMotif (arbre.state.getProperty (proprietePas).toString().toStdString(), motif))
        moteur.ecrireMotif (motif);
}
