#include "Parametres.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // Arrondi au plus proche, moitiés loin de zéro.
    long arrondi (double v) { return std::lround (v); }

    juce::String avecVirgule (double v, int decimales)
    {
        return juce::String (v, decimales).replaceCharacter ('.', ',');
    }

    juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }

    // La plage de l'hôte tient dans les bornes auxquelles le moteur ramène le champ, elle contient
    // le défaut, un choix a un texte par valeur, et chaque ligne remplit un seul champ.
    constexpr bool tableCoherenteAvecLeMoteur()
    {
        for (const auto& d : tableDesParametres)
        {
            if (d.champFlottant != nullptr
                && (d.min < bornesReglages.min.*d.champFlottant || d.max > bornesReglages.max.*d.champFlottant))
                return false;
            if (d.defaut < d.min || d.defaut > d.max)
                return false;
            if (d.genre == Genre::choix && (float) (d.nombreChoix() - 1) != d.max)
                return false;
            if ((d.champFlottant != nullptr) + (d.champEntier != nullptr) + (d.champBooleen != nullptr) != 1)
                return false;
        }
        return true;
    }
    static_assert (tableCoherenteAvecLeMoteur(), "la table des paramètres doit tenir dans les bornes du moteur");

    constexpr bool identifiantsUniquesEtDependancesConnues()
    {
        for (int k = 0; k < nombreParametres; ++k)
        {
            const auto& d = tableDesParametres[(size_t) k];
            if (indiceDansLaTable (d.id) != k || (d.allumePar != nullptr && indiceDansLaTable (d.allumePar) < 0))
                return false;
        }
        return true;
    }
    static_assert (identifiantsUniquesEtDependancesConnues());
}

juce::String signeMoins()
{
    return juce::String::fromUTF8 ("\xe2\x88\x92");
}

juce::String texteDemiTons (float v, int)
{
    const auto a = (double) arrondi (std::abs (v) * 10.0f) / 10.0;
    if (a < 0.05)
        return "0 st";

    const auto entier = (double) arrondi (a);
    const auto nombre = std::abs (a - entier) < 0.01 ? juce::String ((long long) entier) : avecVirgule (a, 1);
    return (v > 0.0f ? juce::String ("+") : signeMoins()) + nombre + " st";
}

juce::String texteNote (float v, int)
{
    static const char* const noms[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const auto n = arrondi (v);
    const auto octave = n / 12 - 2;
    const auto index = ((n - 12 * (n / 12)) + 12) % 12;
    return juce::String (noms[index]) + juce::String (octave);
}

juce::String texteHertz (float v, int)
{
    return juce::String (arrondi (v)) + " Hz";
}

juce::String texteDecibels (float v, int)
{
    if (std::abs (v) < 0.05f)
        return "0";
    return (v > 0.0f ? juce::String ("+") : signeMoins()) + avecVirgule (std::abs (v), 1);
}

juce::String texteAvecUnite (const juce::RangedAudioParameter& parametre)
{
    const auto texte = parametre.getCurrentValueAsText();
    const auto unite = parametre.getLabel();
    return unite.isEmpty() || texte.endsWith (unite) ? texte : texte + " " + unite;
}

int indiceParametre (const juce::String& id)
{
    return indiceDansLaTable (id.toRawUTF8());
}

const DescriptionParametre& descriptionParametre (const char* id)
{
    const auto k = indiceDansLaTable (id);
    jassert (k >= 0);
    return tableDesParametres[(size_t) juce::jmax (0, k)];
}

std::vector<const DescriptionParametre*> parametresDuPanneau (Panneau panneau)
{
    std::vector<const DescriptionParametre*> liste;
    for (const auto& d : tableDesParametres)
        if (d.panneau == panneau)
            liste.push_back (&d);
    std::stable_sort (liste.begin(), liste.end(), [] (const auto* a, const auto* b) { return a->rang < b->rang; });
    return liste;
}

int DescriptionParametre::nombreValeurs() const noexcept
{
    switch (genre)
    {
        case Genre::interrupteur: return 2;
        case Genre::choix:        return nombreChoix();
        case Genre::entier:       return (int) (max - min) + 1;
        case Genre::continu:      break;
    }
    return std::numeric_limits<int>::max();
}

juce::NormalisableRange<float> DescriptionParametre::plage() const
{
    // Le biais calculé en double, comme la valeur de référence (0,354358 pour freqRing).
    const auto biais = centre != 0.0f && centre > min && centre < max
                           ? (float) (std::log (0.5) / std::log (((double) centre - min) / ((double) max - min)))
                           : 1.0f;
    return { min, max, pas, biais };
}

juce::StringArray DescriptionParametre::textesChoix() const
{
    juce::StringArray textes;
    for (int k = 0; k < nombreChoix(); ++k)
        textes.add (utf8 (choix[(size_t) k]));
    return textes;
}

void DescriptionParametre::remplir (Reglages& reglages, float brut) const noexcept
{
    if (champFlottant != nullptr)
        reglages.*champFlottant = brut;
    else if (champBooleen != nullptr)
        reglages.*champBooleen = brut > 0.5f;
    else if (champEntier != nullptr)
        reglages.*champEntier = juce::jlimit ((int) min, (int) max, (int) std::lround (brut));
}
