#include "Palette.h"

namespace brimela::theme
{
    namespace
    {
        constexpr juce::uint32 violet = 0xffa21caf;
        constexpr juce::uint32 rose = 0xffff5fd2;
        constexpr juce::uint32 blanc = 0xffffffff;

        constexpr juce::uint32 avecAlpha (juce::uint32 argb, juce::uint32 alpha)
        {
            return (alpha << 24) | (argb & 0x00ffffffu);
        }

        juce::Colour c (juce::uint32 argb) { return juce::Colour (argb); }
    }

    const Palette paletteSombre {
        c (0xff0a0a0a), c (0xff141414), c (0xff262626), c (0xff333333), c (0xff333333), c (0xff262626),
        c (0xffe8e4dc), c (0xffc8c4bc), c (0x8ce8e4dc), c (0xff262626), c (rose), c (0xffff2e88),
        c (rose), c (avecAlpha (rose, 0xd9)), c (violet), c (0xffdb2777), c (blanc), c (avecAlpha (blanc, 0x1f)),
        c (avecAlpha (rose, 0x29)), c (avecAlpha (violet, 0x8c)), c (blanc), c (blanc), c (rose), c (0xffff2e88)
    };

    const Palette paletteClaire {
        c (0xfff4f3f8), c (0xffffffff), c (0xffdddbe6), c (0xffd0cddc), c (0xffeeedf4), c (0xffeeedf4),
        c (0xff17151f), c (0xff4b485e), c (0xff6d6a80), c (0xffe6e4ee), c (0xffe24ab8), c (0xffe11d74),
        c (0xffc026a8), c (0xffb01a7e), c (violet), c (0xffdb2777), c (blanc), c (avecAlpha (blanc, 0x1f)),
        c (0x24c026a8), c (0xfff3d9f0), c (0xff8e1b99), c (0xff0b1220), c (0xffc026a8), c (0xffbe185d)
    };

    const Palette* paletteCourante = &paletteSombre;
}
