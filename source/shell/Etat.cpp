#include "OndriseProcessor.h"

#include "shell/TexteMotif.h"

// L'état tient dans l'arbre des paramètres : les dix-sept valeurs, et le motif en propriété « pas ».

namespace
{
    constexpr uint32_t magieEtat = 0x21324356;   // « VC2! »
    constexpr int tailleEntete = 8;
}

// Lecture seule : un hôte peut sauver depuis son propre fil pendant que la grille écrit le motif.
void OndriseProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree copie;
    {
        const juce::ScopedLock verrou (verrouMotif);
        copie = arbre.copyState();
    }

    if (const auto xml = copie.createXml())
        copyXmlToBinary (*xml, destData);
}

// Le parseur XML du framework suppose un UTF-8 valide et lit au-delà du texte sinon :
// un bloc venu de l'hôte est vérifié avant d'être lu.
std::unique_ptr<juce::XmlElement> OndriseProcessor::lireBlocEtat (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= tailleEntete || juce::ByteOrder::littleEndianInt (data) != magieEtat)
        return {};

    const auto longueur = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (longueur <= 0)
        return {};

    const auto* texte = static_cast<const char*> (data) + tailleEntete;
    const auto taille = juce::jmin (sizeInBytes - tailleEntete, longueur);
    if (! juce::CharPointer_UTF8::isValidString (texte, taille))
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (texte, taille));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (typeArbre))
        return {};
    return xml;
}

void OndriseProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = lireBlocEtat (data, sizeInBytes);
    if (xml == nullptr)
        return;

    const juce::ScopedLock verrou (verrouMotif);
    arbre.replaceState (juce::ValueTree::fromXml (*xml));

    Motif motif = moteur.lireMotif();
    if (texteEnMotif (arbre.state.getProperty (proprietePas).toString().toStdString(), motif))
        moteur.ecrireMotif (motif);
    // Absente, illisible ou hors bornes : la propriété redit le motif joué.
    ecrireProprietePas();
}
