// Cible libFuzzer : des blocs d'état et des textes quelconques, lus comme le plug-in les lit avant de
// les confier à l'arbre des paramètres. Rien ne plante ni ne lit hors de ses limites ; dans un bloc
// accepté, chaque valeur restante est un nombre fini que le framework relira à l'identique ; un
// texte de motif refusé ne change rien.
#include "shell/BlocEtat.h"
#include "shell/TexteMotif.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (auto xml = lireBlocEtat (data, (int) std::min<size_t> (size, std::numeric_limits<int>::max())))
    {
        garderValeursIllisibles (*xml, [] (const juce::String&) { return juce::String ("0.5"); });
        for (auto* parametre : xml->getChildWithTagNameIterator ("PARAM"))
        {
            if (! parametre->hasAttribute ("value"))
                continue;
            const auto texte = parametre->getStringAttribute ("value");
            double lu = 0.0;
            if (! lireNombreFini (texte, lu) || std::abs (lu) > (double) std::numeric_limits<float>::max())
                std::abort();
            const auto relu = texte.getDoubleValue();
            if (std::abs (relu - lu) > 1.0e-12 * std::abs (lu) + 1.0e-300)
                std::abort();
        }
        xml->toString();
    }

    const auto* texte = reinterpret_cast<const char*> (data);
    if (size < 4096 && juce::CharPointer_UTF8::isValidString (texte, (int) size))
    {
        double lu = 0.0;
        if (lireNombreFini (juce::String::fromUTF8 (texte, (int) size), lu)
            && (! std::isfinite (lu) || std::abs (lu) > (double) std::numeric_limits<float>::max()))
            std::abort();
    }

    Motif motif {};
    const auto temoin = motif;
    if (! texteEnMotif (std::string (texte, size), motif) && motif != temoin)
        std::abort();
    return 0;
}
