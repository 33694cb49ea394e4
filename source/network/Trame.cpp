/*
 * Converts between payloads and frames: an eight-byte header followed by the bytes. Reading takes
 * its bytes from a supplied function, so it does not depend on a socket.
 */
#include "Trame.h"

namespace brimela::reseau
{
    juce::MemoryBlock encoderTrame (const juce::MemoryBlock& charge, juce::uint32 magie)
    {
        juce::MemoryOutputStream sortie (tailleEntete + charge.getSize());
        // writeInt is little-endian, matching lireEntete(): a 5-byte payload gives 13 bytes, with
        // 05 00 00 00 as its length.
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

    bool lireTrame (const SourceOctets& lireExactement, juce::uint32 magie, juce::MemoryBlock& charge, juce::uint32 tailleMax)
    {
        char octets[tailleEntete];
        if (! lireExactement (octets, sizeof (octets)))
            return false;

        // Une magie fausse ou une longueur déraisonnable : on coupe plutôt que de lire ou d'allouer.
        const auto entete = lireEntete (octets);
        if (entete.magie != magie || entete.longueur > tailleMax)
            return false;

        // Reached only once the length is within tailleMax. An empty frame succeeds without a
        // second read; if that read fails, the contents of charge must not be used.
        charge.setSize (entete.longueur);
        return entete.longueur == 0 || lireExactement (charge.getData(), entete.longueur);
    }

    juce::MemoryBlock chargeTexte (const juce::String& texte)
    {
        const auto utf8 = texte.toRawUTF8();
        return { utf8, texte.getNumBytesAsUTF8() };
    }
}
