#pragma once

#include <string>

namespace console
{
    // Les deux palettes du plug-in en variables CSS : sombre d'abord, claire sous
    // prefers-color-scheme: light.
    std::string paletteCss();
}
