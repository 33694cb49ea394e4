#pragma once

#include "Options.h"

namespace rendu
{
    // Rend chaque entrée dans le dossier de sortie, -j à la fois ; un fichier qui échoue n'arrête
    // pas les autres. Renvoie le code de sortie.
    int rendreLot (const Options& o);
}
