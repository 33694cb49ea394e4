/*
 * Chooses the first of the consecutive ports used by the network, from an environment variable or
 * the default.
 */
#include "Ports.h"

namespace brimela::reseau
{
    namespace
    {
        constexpr long long portMinimum = 1025;
        constexpr long long portMaximum = 65535 - (nombrePorts - 1);
    }

    int lirePortBase (const juce::String& texte) noexcept
    {
        auto c = texte.getCharPointer();
        while (juce::CharacterFunctions::isWhitespace (*c))
            ++c;

        auto negatif = false;
        if (*c == '+' || *c == '-')
            negatif = (c.getAndAdvance() == '-');

        long long valeur = 0;
        // Saturates at 65531, one past the highest accepted base: a long run of digits cannot
        // overflow and is still rejected below. Text without digits gives 0, so the default.
        for (; juce::CharacterFunctions::isDigit (*c); ++c)
            valeur = juce::jmin (valeur * 10 + (*c - '0'), portMaximum + 1);

        if (negatif)
            valeur = -valeur;

        return valeur >= portMinimum && valeur <= portMaximum ? (int) valeur : portParDefaut;
    }

    int portBase()
    {
        static const int p = lirePortBase (juce::SystemStats::getEnvironmentVariable (variablePortEssai, {}));
        return p;
    }
}
