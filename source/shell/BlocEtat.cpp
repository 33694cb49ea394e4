#include "BlocEtat.h"

#include "shell/Parametres.h"

namespace
{
    constexpr uint32_t magieEtat = 0x21324356;   // « VC2! »
    constexpr int tailleEntete = 8;
}

std::unique_ptr<juce::XmlElement> lireBlocEtat (const void* data, int sizeInBytes)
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
