#include "Personnages.h"

#include "OndriseProcessor.h"
#include "TexteMotif.h"

#include <cmath>

const std::array<Personnage, nombrePersonnages>& personnages()
{
    static const std::array<Personnage, nombrePersonnages> table {{
        { "Normal", "Tout à zéro : la voix telle quelle.",
          0, 0, 0, 45, 0, 300, 0, 0, 0, false, 2, false, 16, 75, 20, nullptr },
        { "Minimoys", "Une petite créature : la note monte et le timbre rapetisse.",
          8, 6, 0, 45, 0, 300, 0, 0, 0, false, 2, false, 16, 75, 20, nullptr },
        { "Géant", "Un géant : la note descend et le timbre grossit.",
          -7, -6, 0, 45, 0, 300, 0, 0, 0, false, 2, false, 16, 75, 20, nullptr },
        { "Robot", "La voix parle sur une seule note, comme une machine.",
          0, 0, 100, 45, 0, 300, 0, 15, 0, false, 2, false, 16, 75, 20, nullptr },
        { "Extraterrestre", "Ring Mod et timbre décalé : une voix venue d'ailleurs.",
          3, -4, 0, 45, 55, 380, 0, 0, 0, false, 2, false, 16, 75, 20, nullptr },
        { "Sous l'eau", "Étouffée, elle ondule et glougloute.",
          0, 0, 0, 45, 0, 300, 0, 0, 85, false, 2, false, 16, 75, 20, nullptr },
        { "Démon", "Une octave plus bas, saturée.",
          -12, -3, 0, 45, 0, 300, 45, 0, 0, false, 2, false, 16, 75, 20, nullptr },
        { "Accéléré", "Comme une bande qui tourne trop vite : note et timbre montent ensemble.",
          5, 5, 0, 45, 0, 300, 0, 0, 0, false, 2, false, 16, 75, 20, nullptr },
        { "Ralenti", "Comme une bande qui tourne trop lentement : tout descend ensemble.",
          -5, -5, 0, 45, 0, 300, 0, 0, 0, false, 2, false, 16, 75, 20, nullptr },
        { "Arpège", "Chaque pas change la note, comme un arpégiateur.",
          0, 0, 0, 45, 0, 300, 0, 0, 0, true, 2, false, 16, 75, 15,
          "1,0,0;1,7,0;1,12,0;1,7,0;1,0,0;1,7,0;1,12,0;1,12,0;1,0,0;1,7,0;1,12,0;1,7,0;1,0,0;1,5,0;1,12,0;1,7,0" },
        { "Stutter", "La voix se coupe en rythme.",
          0, 0, 0, 45, 0, 300, 0, 0, 0, true, 2, false, 16, 55, 5,
          "1,0,0;1,0,0;0,0,0;1,0,0;1,0,0;0,0,0;1,0,0;1,0,0;1,0,0;1,0,0;0,0,0;1,0,0;0,0,0;1,0,0;1,0,0;1,0,0" },
        { "Tape Stop", "À la fin de chaque mesure, la voix freine comme une bande qu'on arrête.",
          0, 0, 0, 45, 0, 300, 0, 0, 0, true, 0, false, 16, 100, 10,
          "1,0,0;1,0,0;1,0,0;1,0,1;1,0,0;1,0,0;1,0,0;1,0,1;1,0,0;1,0,0;1,0,0;1,0,1;1,0,0;1,0,0;1,0,0;1,0,1" },
    }};
    return table;
}

// --- Les opérations du processeur sur les personnages ---

namespace
{
    constexpr float toleranceNormalisee = 0.002f;

    struct ValeurPersonnage
    {
        const char* id;
        float valeur;
    };

    // Les quinze paramètres d'un personnage, dans l'ordre où ils sont appliqués.
    std::array<ValeurPersonnage, 15> valeurs (const Personnage& p)
    {
        return {{ { ids::pitch, p.pitch }, { ids::formant, p.formant }, { ids::robot, p.robot },
                  { ids::noteRobot, p.noteRobot }, { ids::ring, p.ring }, { ids::freqRing, p.freqRing },
                  { ids::drive, p.drive }, { ids::crush, p.crush }, { ids::eau, p.eau },
                  { ids::sequence, p.sequence ? 1.0f : 0.0f }, { ids::vitesse, (float) p.vitesse },
                  { ids::ternaire, p.ternaire ? 1.0f : 0.0f }, { ids::longueur, (float) p.longueur },
                  { ids::gate, p.gate }, { ids::douceur, p.douceur } }};
    }

    bool horsTable (int index) { return static_cast<unsigned> (index) >= (unsigned) nombrePersonnages; }
}

void OndriseProcessor::appliquerPersonnage (int index)
{
    if (horsTable (index))
        return;

    const auto& personnage = personnages()[(size_t) index];
    for (const auto& [id, valeur] : valeurs (personnage))
    {
        auto* parametre = arbre.getParameter (id);
        parametre->beginChangeGesture();
        parametre->setValueNotifyingHost (parametre->convertTo0to1 (valeur));
        parametre->endChangeGesture();
    }

    Motif motif {};
    if (personnage.motif != nullptr && texteEnMotif (personnage.motif, motif))
        reglerMotif (motif);
}

int OndriseProcessor::personnageActuel() const
{
    const auto texteCourant = motifEnTexte (moteur.lireMotif());

    const auto egal = [this] (const char* id, float valeur)
    {
        const auto* parametre = arbre.getParameter (id);
        return std::abs (parametre->getValue() - parametre->convertTo0to1 (valeur)) < toleranceNormalisee;
    };

    for (int index = 0; index < nombrePersonnages; ++index)
    {
        const auto& p = personnages()[(size_t) index];
        const auto correspond =
               egal (ids::pitch, p.pitch) && egal (ids::formant, p.formant) && egal (ids::robot, p.robot)
            && egal (ids::ring, p.ring) && egal (ids::drive, p.drive) && egal (ids::crush, p.crush)
            && egal (ids::eau, p.eau) && egal (ids::sequence, p.sequence ? 1.0f : 0.0f)
            && (p.robot <= 0.0f || egal (ids::noteRobot, p.noteRobot))
            && (p.ring <= 0.0f || egal (ids::freqRing, p.freqRing))
            && (! p.sequence || (egal (ids::vitesse, (float) p.vitesse)
                                 && egal (ids::ternaire, p.ternaire ? 1.0f : 0.0f)
                                 && p.motif != nullptr && texteCourant == p.motif));
        if (correspond)
            return index;
    }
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
