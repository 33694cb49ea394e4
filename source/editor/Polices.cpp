#include "Polices.h"

namespace polices
{
    namespace
    {
        juce::String familleOu (const juce::String& voulue, const juce::String& repli)
        {
            return juce::Font::findAllTypefaceNames().contains (voulue) ? voulue : repli;
        }

        const juce::String& familleMono()
        {
            static const juce::String nom = familleOu ("JetBrains Mono", juce::Font::getDefaultMonospacedFontName());
            return nom;
        }

        int style (bool gras) { return gras ? juce::Font::bold : juce::Font::plain; }
    }

    const juce::String& familleSans()
    {
        static const juce::String nom = familleOu ("Inter", juce::Font::getDefaultSansSerifFontName());
        return nom;
    }

    juce::Font sans (float hauteur, bool gras)
    {
        return juce::Font (familleSans(), hauteur, style (gras));
    }

    juce::Font mono (float hauteur, bool gras)
    {
        return juce::Font (familleMono(), hauteur, style (gras));
    }
}
