#include "Parametres.h"

#include <cmath>

namespace
{
    constexpr int versionIds = 1;

    juce::ParameterID id (const char* nom) { return { nom, versionIds }; }

    // Arrondi au plus proche, moitiés loin de zéro.
    long arrondi (double v) { return std::lround (v); }

    juce::String avecVirgule (double v, int decimales)
    {
        return juce::String (v, decimales).replaceCharacter ('.', ',');
    }

    std::unique_ptr<juce::AudioParameterFloat> flottant (const char* nom, const char* affiche,
                                                         juce::NormalisableRange<float> plage, float defaut,
                                                         const char* unite = "",
                                                         std::function<juce::String (float, int)> texte = {})
    {
        auto attributs = juce::AudioParameterFloatAttributes().withLabel (unite);
        if (texte)
            attributs = attributs.withStringFromValueFunction (std::move (texte));
        return std::make_unique<juce::AudioParameterFloat> (id (nom), juce::String::fromUTF8 (affiche),
                                                             plage, defaut, attributs);
    }

    std::unique_ptr<juce::AudioParameterBool> interrupteur (const char* nom, const char* affiche)
    {
        return std::make_unique<juce::AudioParameterBool> (id (nom), juce::String::fromUTF8 (affiche), false);
    }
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

float biaisFreqRing()
{
    return (float) (std::log (0.5) / std::log ((300.0 - 20.0) / (2000.0 - 20.0)));
}

juce::AudioProcessorValueTreeState::ParameterLayout creerParametres()
{
    using Plage = juce::NormalisableRange<float>;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (flottant (ids::pitch, "Pitch", Plage (-24.0f, 24.0f, 0.01f), 0.0f, "", texteDemiTons),
                flottant (ids::formant, "Formant", Plage (-12.0f, 12.0f, 0.01f), 0.0f, "", texteDemiTons),
                flottant (ids::robot, "Robot", Plage (0.0f, 100.0f, 1.0f), 0.0f, "%"),
                flottant (ids::noteRobot, "Note du robot", Plage (24.0f, 72.0f, 1.0f), 45.0f, "", texteNote),
                flottant (ids::ring, "Ring Mod", Plage (0.0f, 100.0f, 1.0f), 0.0f, "%"),
                flottant (ids::freqRing, "Ring Mod : fréquence", Plage (20.0f, 2000.0f, 1.0f, biaisFreqRing()),
                          300.0f, "", texteHertz),
                flottant (ids::drive, "Drive", Plage (0.0f, 100.0f, 1.0f), 0.0f, "%"),
                flottant (ids::crush, "Bitcrush", Plage (0.0f, 100.0f, 1.0f), 0.0f, "%"),
                flottant (ids::eau, "Sous l'eau", Plage (0.0f, 100.0f, 1.0f), 0.0f, "%"),
                interrupteur (ids::sequence, "Séquenceur"),
                std::make_unique<juce::AudioParameterChoice> (id (ids::vitesse), juce::String::fromUTF8 ("Vitesse des pas"),
                                                              juce::StringArray { "1/4", "1/8", "1/16", "1/32" }, 2),
                interrupteur (ids::ternaire, "Ternaire"),
                std::make_unique<juce::AudioParameterInt> (id (ids::longueur), "Pas", 1, 16, 16,
                                                           juce::AudioParameterIntAttributes().withLabel ("pas")),
                flottant (ids::gate, "Gate", Plage (5.0f, 100.0f, 1.0f), 75.0f, "%"),
                flottant (ids::douceur, "Douceur", Plage (0.0f, 100.0f, 1.0f), 20.0f, "%"),
                flottant (ids::mix, "Mix", Plage (0.0f, 100.0f, 1.0f), 100.0f, "%"),
                flottant (ids::sortie, "Sortie", Plage (-24.0f, 12.0f, 0.1f), 0.0f, "dB", texteDecibels));
    return layout;
}
