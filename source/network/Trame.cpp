#include "Trame.h"

namespace brimela::reseau
{
    juce::MemoryBlock encoderTrame (const juce::MemoryBlock& charge, juce::uint32 magie)
    {
        juce::MemoryOutputStream sortie (tailleEntete + charge.getSize());
        sortie.writeInt ((int) magie);
        sortie.writeInt ((int) charge.getSize());
        sortie.write (charge.getData(), charge.getSize());
        return sortie.getMemoryBlock();
    }

    Entete lireEntete (const void* huitOctets) noexcept
    {
        const auto* o = static_cast<const char*> (huitOctets);
        return { juce::ByteOrder::littleEndianInt (o), juce::ByteOrder::littleEndianInt (o + 4) };
    }

    juce::MemoryBlock chargeTexte (const juce::String& texte)
    {
        const auto utf8 = texte.toRawUTF8();
        return { utf8, texte.getNumBytesAsUTF8() };
    }
}
