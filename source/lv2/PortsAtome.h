#pragma once

#include <cstdint>

// Les ports atome du greffon LV2 (le contrôle entrant, les notifications sortantes), numérotés par
// JUCE après les quatre ports audio ; le test des préréglages LV2 vérifie ces numéros dans dsp.ttl.
namespace lv2
{
    constexpr std::uint32_t portAtomeEntree = 4;
    constexpr std::uint32_t portAtomeSortie = 5;
    // La place que JUCE demande pour la séquence sortante (rsz:minimumSize de dsp.ttl).
    constexpr std::uint32_t tailleSequenceSortie = 9416;
}
