#pragma once

#include <juce_core/juce_core.h>

namespace reglages
{
    // Les arguments du programme, en UTF-8.
    juce::StringArray lireArguments (int argc, char** argv);

    // -h, --help ou --version : le texte écrit sur la sortie standard, et vrai (le programme s'arrête
    // là, sans rien initialiser).
    bool repondreAideOuVersion (const juce::StringArray& args, const juce::String& aide, const juce::String& version);
}
