#include "Personnages.h"

#include "OndriseProcessor.h"
#include "TexteMotif.h"

#include <cmath>
#include <cstring>

const std::array<Personnage, nombrePersonnages>& personnages()
{
    static const std::array<Personnage, nombrePersonnages> table {{
        { "Normal", "Tout à zéro : la voix telle quelle.", {}, nullptr },
        { "Minimoys", "Une petite créature : la note monte et le timbre rapetisse.",
          { { ids::pitch, 8 }, { ids::formant, 6 } }, nullptr },
        { "Géant", "Un géant : la note descend et le timbre grossit.",
          { { ids::pitch, -7 }, { ids::formant, -6 } }, nullptr },
        { "Robot", "La voix parle sur une seule note, comme une machine.",
          { { ids::robot, 100 }, { ids::crush, 15 } }, nullptr },
        { "Extraterrestre", "Ring Mod et timbre décalé : une voix venue d'ailleurs.",
          { { ids::pitch, 3 }, { ids::formant, -4 }, { ids::ring, 55 }, { ids::freqRing, 380 } }, nullptr },
        { "Sous l'eau", "Étouffée, elle ondule et glougloute.",
          { { ids::eau, 85 } }, nullptr },
        { "Démon", "Une octave plus bas, saturée.",
          { { ids::pitch, -12 }, { ids::formant, -3 }, { ids::drive, 45 } }, nullptr },
        { "Accéléré", "Comme une bande qui tourne trop vite : note et timbre montent ensemble.",
          { { ids::pitch, 5 }, { ids::formant, 5 } }, nullptr },
        { "Ralenti", "Comme une bande qui tourne trop lentement : tout descend ensemble.",
          { { ids::pitch, -5 }, { ids::formant, -5 } }, nullptr },
        { "Arpège", "Chaque pas change la note, comme un arpégiateur.",
          { { ids::sequence, 1 }, { ids::douceur, 15 } },
          "1,0,0;1,7,0;1,12,0;1,7,0;1,0,0;1,7,0;1,12,0;1,12,0;1,0,0;1,7,0;1,12,0;1,7,0;1,0,0;1,5,0;1,12,0;1,7,0" },
        { "Stutter", "La voix se coupe en rythme.",
          { { ids::sequence, 1 }, { ids::gate, 55 }, { ids::douceur, 5 } },
          "1,0,0;1,0,0;0,0,0;1,0,0;1,0,0;0,0,0;1,0,0;1,0,0;1,0,0;1,0,0;0,0,0;1,0,0;0,0,0;1,0,0;1,0,0;1,0,0" },
        { "Tape Stop", "À la fin de chaque mesure, la voix freine comme une bande qu'on arrête.",
          { { ids::sequence, 1 }, { ids::vitesse, 0 }, { ids::gate, 100 }, { ids::douceur, 10 } },
          "1,0,0;1,0,0;1,0,0;1,0,1;1,0,0;1,0,0;1,0,0;1,0,1;1,0,0;1,0,0;1,0,0;1,0,1;1,0,0;1,0,0;1,0,0;1,0,1" },
    }};
    return table;
}

float Personnage::valeur (const DescriptionParametre& parametre) const noexcept
{
    for (const auto& e : ecarts)
        if (std::strcmp (e.id, parametre.id) == 0)
            return e.valeur;
    return parametre.defaut;
}

// --- Les opérations du processeur sur les personnages ---

namespace
{
    constexpr float toleranceNormalisee = 0.002f;

    bool horsTable (int index) { return static_cast<unsigned> (index) >= (unsigned) nombrePersonnages; }
}

void OndriseProcessor::appliquerPersonnage (int index)
{
    if (horsTable (index))
        return;

    const auto& personnage = personnages()[(size_t) index];
    for (const auto& d : tableParametres())
    {
        if (d.personnage == DansPersonnage::non)
            continue;
        auto* parametre = arbre.getParameter (d.id);
        parametre->beginChangeGesture();
        parametre->setValueNotifyingHost (parametre->convertTo0to1 (personnage.valeur (d)));
        parametre->endChangeGesture();
    }

    Motif motif {};
    if (personnage.motif != nullptr && texteEnMotif (personnage.motif, motif))
        reglerMotif (motif);
}

int OndriseProcessor::personnageActuel() const
{
    const auto texteCourant = motifEnTexte (moteur.lireMotif());

    const auto correspond = [this, &texteCourant] (const Personnage& p)
    {
        for (const auto& d : tableParametres())
        {
            if (d.personnage != DansPersonnage::compare
                || (d.compareSi != nullptr && p.valeur (descriptionParametre (d.compareSi)) <= 0.0f))
                continue;
            const auto* parametre = arbre.getParameter (d.id);
            if (std::abs (parametre->getValue() - parametre->convertTo0to1 (p.valeur (d))) >= toleranceNormalisee)
                return false;
        }
        // Le motif ne compte que pour un personnage qui allume le séquenceur.
        return p.valeur (descriptionParametre (ids::sequence)) <= 0.5f || (p.motif != nullptr && texteCourant == p.motif);
    };

    for (int index = 0; index < nombrePersonnages; ++index)
        if (correspond (personnages()[(size_t) index]))
            return index;
    return -1;
}

juce::String OndriseProcessor::nomPersonnage (int index) const
{
    return horsTable (index) ? juce::String() : juce::String::fromUTF8 (personnages()[(size_t) index].nom);
}

juce::String OndriseProcessor::descriptionPersonnage (int index) const
{
    return horsTable (index) ? juce::String() : juce::String::fromUTF8 (personnages()[(size_t) index].description);
}
