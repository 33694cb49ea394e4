#include "LigneDeCommande.h"

#include <iostream>

namespace reglages
{
    juce::StringArray lireArguments (int argc, char** argv)
    {
        juce::StringArray args;
        for (int i = 1; i < argc; ++i)
            args.add (juce::String::fromUTF8 (argv[i]));
        return args;
    }

    bool repondreAideOuVersion (const juce::StringArray& args, const juce::String& aide, const juce::String& version)
    {
        if (args.contains ("-h") || args.contains ("--help"))
            std::cout << aide;
        else if (args.contains ("--version"))
            std::cout << version;
        else
            return false;
        return true;
    }
}
