#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace brimela::reseau
{
    // Une trame : magie et longueur (32 bits petit-boutiens), puis la charge.
    inline constexpr juce::uint32 magieTrame = 0x4252494D;
    inline constexpr size_t tailleEntete = 8;

    // Au-delà, la liaison est coupée au lieu d'allouer ce que le pair annonce.
    inline constexpr juce::uint32 tailleMaxTrame = 16u * 1024u * 1024u;
    // Ce que le chef accepte d'un membre : un « bonjour » réel tient en quelques kilo-octets.
    inline constexpr juce::uint32 tailleMaxTrameMembre = 256u * 1024u;

    struct Entete
    {
        juce::uint32 magie = 0;
        juce::uint32 longueur = 0;
    };

    juce::MemoryBlock encoderTrame (const juce::MemoryBlock& charge, juce::uint32 magie = magieTrame);
    Entete lireEntete (const void* huitOctets) noexcept;

    // Lit une trame d'une source d'octets (celle de la liaison, ou des octets en mémoire pour les
    // essais) : faux si la liaison est à couper (source tarie, magie fausse, longueur au-delà de
    // tailleMax, jamais allouée). Une trame vide rend une charge vide.
    using SourceOctets = std::function<bool (void* destination, size_t taille)>;
    bool lireTrame (const SourceOctets& lireExactement, juce::uint32 magie, juce::MemoryBlock& charge,
                    juce::uint32 tailleMax = tailleMaxTrame);

    // Le texte en UTF-8, sans zéro final.
    juce::MemoryBlock chargeTexte (const juce::String& texte);
}
