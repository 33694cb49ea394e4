#pragma once

#include <string_view>

namespace console
{
    // Un fichier de la page (« index.html », « console.css », « console.js »), embarqué à la
    // construction ; vide pour un autre nom.
    std::string_view fichierPage (std::string_view nom);
}
