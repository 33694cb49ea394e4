/*
 * Turns the plug-in's two palettes into a style sheet of CSS variables, so the page takes its
 * colours from the same source. The roles table pairs each variable name with a pointer to a
 * Palette member, and variables walks it once per palette. A new colour needs one line in that
 * table to reach the page in both schemes.
 */
#include "Couleurs.h"

#include "theme/Palette.h"

namespace console
{
    namespace
    {
        using brimela::theme::Palette;

        // Les rôles de la palette, dans son ordre, avec leur nom de variable CSS.
        const std::pair<const char*, juce::Colour Palette::*> roles[] = {
            { "fond", &Palette::fond }, { "surface", &Palette::surface }, { "bordure", &Palette::bordure },
            { "contour", &Palette::contour }, { "surfaceSurvol", &Palette::surfaceSurvol }, { "survol", &Palette::survol },
            { "texte", &Palette::texte }, { "texteSecondaire", &Palette::texteSecondaire }, { "texteDiscret", &Palette::texteDiscret },
            { "rail", &Palette::rail }, { "valeurDebut", &Palette::valeurDebut }, { "valeurFin", &Palette::valeurFin },
            { "accent", &Palette::accent }, { "titreSection", &Palette::titreSection }, { "choixDebut", &Palette::choixDebut },
            { "choixFin", &Palette::choixFin }, { "texteSurChoix", &Palette::texteSurChoix }, { "refletSurvol", &Palette::refletSurvol },
            { "colonneLecture", &Palette::colonneLecture }, { "bandeActive", &Palette::bandeActive },
            { "texteBandeActive", &Palette::texteBandeActive }, { "titre", &Palette::titre }, { "logoDebut", &Palette::logoDebut },
            { "logoFin", &Palette::logoFin },
        };

        // color-scheme makes the browser draw its own controls and scroll bars to match the
        // palette.
        std::string variables (const Palette& p, const char* schema)
        {
            std::string css = std::string ("  color-scheme: ") + schema + ";\n";
            for (const auto& [nom, role] : roles)
            {
                const auto c = p.*role;
                // An alpha byte of 128 is written 0.502, that is 128 / 255 to three decimals.
                // to_string widens the 8-bit channels to int, so they come out as digits.
                css += "  --" + std::string (nom) + ": rgba(" + std::to_string (c.getRed()) + ", " + std::to_string (c.getGreen())
                     + ", " + std::to_string (c.getBlue()) + ", " + juce::String (c.getFloatAlpha(), 3).toStdString() + ");\n";
            }
            return css;
        }
    }

    std::string paletteCss()
    {
        // Both blocks use the same :root selector, so the later one wins when the media query
        // matches: the light block has to stay second.
        return ":root {\n" + variables (brimela::theme::paletteSombre, "dark") + "}\n"
               "@media (prefers-color-scheme: light) {\n:root {\n" + variables (brimela::theme::paletteClaire, "light") + "}\n}\n";
    }
}
