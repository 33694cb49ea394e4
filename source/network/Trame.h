#pragma once

#include <juce_core/juce_core.h>

namespace brimela::reseau
{
    // Une trame : magie et longueur (32 bits petit-boutiens), puis la charge.
    inline constexpr juce::uint32 magieTrame = 0x4252494D;
    inline constexpr size_t tailleEntete = 8;

    // Au-delà, la liaison est coupée au lieu d'allouer ce que le pair annonce.
    inline constexpr juce::uint32 tailleMaxTrame = 16u * 1024u * 1024u;

    struct Entete
    {
        juce::uint32 magie = 0;
        juce::uint32 longueur = 0;
    };

    juce::MemoryBlock encoderTrame (const juce::MemoryBlock& charge, juce::uint32 magie = magieTrame);
    Entete lireEntete (const void* huitOctets) noexcept;

    // Le texte en UTF-8, sans zéro final.
    juce::MemoryBlock chargeTexte (const juce::String& texte);
}
