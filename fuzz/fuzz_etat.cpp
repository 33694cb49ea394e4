// Cible libFuzzer : des blocs d'état et des textes de motif quelconques. Un bloc refusé ne
// doit rien changer ; aucun ne doit faire planter ni lire hors de ses limites.
#include "shell/BlocEtat.h"
#include "shell/OndriseProcessor.h"
#include "shell/TexteMotif.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>

namespace
{
    juce::MemoryBlock sauver (OndriseProcessor& p)
    {
        juce::MemoryBlock bloc;
        p.getStateInformation (bloc);
        return bloc;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Jamais détruits : libFuzzer sort par exit(), après la destruction des statiques de JUCE.
    static auto* const juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* const instance = new OndriseProcessor();
    juce::ignoreUnused (juce);
    auto& processeur = *instance;

    processeur.appliquerPersonnage (10);
    const auto avant = sauver (processeur);
    processeur.setStateInformation (data, (int) std::min<size_t> (size, 1 << 20));
    if (lireBlocEtat (data, (int) std::min<size_t> (size, 1 << 20)) == nullptr
        && sauver (processeur) != avant)
        std::abort();

    Motif motif {};
    const auto temoin = motif;
    if (! texteEnMotif (std::string (reinterpret_cast<const char*> (data), size), motif) && motif != temoin)
        std::abort();
    return 0;
}
