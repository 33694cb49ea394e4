# Écrit SORTIE, une source C++ qui porte les fichiers de FICHIERS (séparés par « | ») octet pour
# octet, et fichierPage (nom) qui les rend. Relancé dès qu'un de ces fichiers change.
string(REPLACE "|" ";" FICHIERS "${FICHIERS}")
set(tableaux "")
set(cas "")
foreach(fichier IN LISTS FICHIERS)
    get_filename_component(nom "${fichier}" NAME)
    string(MAKE_C_IDENTIFIER "${nom}" identifiant)
    file(READ "${fichier}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," octets "${hex}")
    string(APPEND tableaux "        const unsigned char ${identifiant}[] = { ${octets} 0 };\n")
    string(APPEND cas "        if (nom == \"${nom}\")\n            return { reinterpret_cast<const char*> (${identifiant}), sizeof (${identifiant}) - 1 };\n")
endforeach()
file(WRITE "${SORTIE}.tmp" "// Produit par Embarquer.cmake depuis tools/ondrise-chef/page : ne pas modifier.
#include \"PageConsole.h\"

namespace console
{
    namespace
    {
${tableaux}    }

    std::string_view fichierPage (std::string_view nom)
    {
${cas}        return {};
    }
}
")
file(RENAME "${SORTIE}.tmp" "${SORTIE}")
