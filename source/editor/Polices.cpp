#include "Polices.h"

namespace polices
{
    namespace
    {
        juce::String familleOu (const juce::String& voulue, const juce::String& repli)
        {
            return juce::Font::findAllTypefaceNames().contains (voulue) ? voulue : repli;
        }

        juce::Typeface::Ptr charger (const juce::String& famille, bool gras)
        {
            return juce::Typeface::createSystemTypefaceFor (juce::Font (famille, 12.0f, gras ? juce::Font::bold : juce::Font::plain));
        }

        struct Familles
        {
            Familles()
            {
                const auto nomSans = familleOu ("Inter", juce::Font::getDefaultSansSerifFontName());
                const auto nomMono = familleOu ("JetBrains Mono", juce::Font::getDefaultMonospacedFontName());
                sansNormale = charger (nomSans, false);
                sansGras = charger (nomSans, true);
                monoNormale = charger (nomMono, false);
                monoGras = charger (nomMono, true);
            }

            juce::Typeface::Ptr sansNormale, sansGras, monoNormale, monoGras;
        };

        const Familles& familles()
        {
            static const Familles f;
            return f;
        }

        juce::Font depuis (const juce::Typeface::Ptr& face, float hauteur)
        {
            return juce::Font (face).withHeight (hauteur);
        }
    }

    juce::Font sans (float hauteur, bool gras)
    {
        return depuis (gras ? familles().sansGras : familles().sansNormale, hauteur);
    }

    juce::Font mono (float hauteur, bool gras)
    {
        return depuis (gras ? familles().monoGras : familles().monoNormale, hauteur);
    }

    juce::Typeface::Ptr sansNormale()
    {
        return familles().sansNormale;
    }
}
