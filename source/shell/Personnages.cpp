#include "Personnages.h"

#include <cstring>

const std::array<Personnage, nombrePersonnages>& personnages()
{
    static const std::array<Personnage, nombrePersonnages> table {{
        { "Normal", "Tout à zéro : la voix telle quelle.", {}, nullptr },
        { "Minimoys", "Une petite créature : la note monte et le timbre rapetisse.",
          { { "pitch", 8 }, { "formant", 6 } }, nullptr },
        { "Géant", "Un géant : la note descend et le timbre grossit.",
          { { "pitch", -7 }, { "formant", -6 } }, nullptr },
        { "Robot", "La voix parle sur une seule note, comme une machine.",
          { { "robot", 100 }, { "crush", 15 } }, nullptr },
        { "Extraterrestre", "Ring Mod et timbre décalé : une voix venue d'ailleurs.",
          { { "pitch", 3 }, { "formant", -4 }, { "ring", 55 }, { "freqRing", 380 } }, nullptr },
        { "Sous l'eau", "Étouffée, elle ondule et glougloute.",
          { { "eau", 85 } }, nullptr },
        { "Démon", "Une octave plus bas, saturée.",
          { { "pitch", -12 }, { "formant", -3 }, { "drive", 45 } }, nullptr },
        { "Accéléré", "Comme une bande qui tourne trop vite : note et timbre montent ensemble.",
          { { "pitch", 5 }, { "formant", 5 } }, nullptr },
        { "Ralenti", "Comme une bande qui tourne trop lentement : tout descend ensemble.",
          { { "pitch", -5 }, { "formant", -5 } }, nullptr },
        { "Arpège", "Chaque pas change la note, comme un arpégiateur.",
          { { "sequence", 1 }, { "douceur", 15 } },
          "1,0,0;1,7,0;1,12,0;1,7,0;1,0,0;1,7,0;1,12,0;1,12,0;1,0,0;1,7,0;1,12,0;1,7,0;1,0,0;1,5,0;1,12,0;1,7,0" },
        { "Stutter", "La voix se coupe en rythme.",
          { { "sequence", 1 }, { "gate", 55 }, { "douceur", 5 } },
          "1,0,0;1,0,0;0,0,0;1,0,0;1,0,0;0,0,0;1,0,0;1,0,0;1,0,0;1,0,0;0,0,0;1,0,0;0,0,0;1,0,0;1,0,0;1,0,0" },
        { "Tape Stop", "À la fin de chaque mesure, la voix freine comme une bande qu'on arrête.",
          { { "sequence", 1 }, { "vitesse", 0 }, { "gate", 100 }, { "douceur", 10 } },
          "1,0,0;1,0,0;1,0,0;1,0,1;1,0,0;1,0,0;1,0,0;1,0,1;1,0,0;1,0,0;1,0,0;1,0,1;1,0,0;1,0,0;1,0,0;1,0,1" },
    }};
    return table;
}

int indicePersonnage (std::string_view nom) noexcept
{
    for (int i = 0; i < nombrePersonnages; ++i)
        if (nom == personnages()[(size_t) i].nom)
            return i;
    return -1;
}

float Personnage::valeur (const DescriptionParametre& parametre) const noexcept
{
    for (const auto& e : ecarts)
        if (std::strcmp (e.id, parametre.id) == 0)
            return e.valeur;
    return parametre.defaut;
}
