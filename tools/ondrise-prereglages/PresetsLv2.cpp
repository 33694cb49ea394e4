#include "PresetsLv2.h"

namespace presetsLv2
{
    namespace
    {
        const juce::String marque = "# Personnages d'Ondrise : presets.ttl";
        const juce::String prefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                      "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                      "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                      "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";

        juce::String litteral (const juce::String& texte)
        {
            return "\"" + texte.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
        }
    }

    juce::String uri (const Preset& preset)
    {
        return juce::String (ONDRISE_URI_LV2) + ":personnage-" + preset.identifiant;
    }

    // L'état est la chaîne que l'enveloppe LV2 de JUCE stocke et relit : le bloc de
    // getStateInformation dans l'encodage base 64 de JUCE.
    juce::String presetsTtl (const juce::Array<Preset>& presets)
    {
        juce::String ttl = prefixes;
        for (const auto& p : presets)
            ttl << "\n<" << uri (p) << ">\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" ONDRISE_URI_LV2 "> ;\n"
                << "\trdfs:label " << litteral (p.nom) << " ;\n"
                << "\trdfs:comment " << litteral (p.description) << " ;\n"
                << "\tstate:state [\n"
                << "\t\t<" ONDRISE_URI_LV2 ":StateString> " << litteral (p.etat.toBase64Encoding()) << "\n"
                << "\t] .\n";
        return ttl;
    }

    juce::String manifeste (const juce::String& manifesteJuce, const juce::Array<Preset>& presets)
    {
        auto texte = manifesteJuce.upToFirstOccurrenceOf (marque, false, false);

        // Le bloc que JUCE écrit pour chaque programme finit par une ligne vide.
        const juce::String programme = "<" ONDRISE_URI_LV2 ":preset1>";
        if (const auto debut = texte.indexOf (programme); debut >= 0)
        {
            const auto fin = texte.indexOf (debut, "\n\n");
            texte = texte.substring (0, debut) + (fin >= 0 ? texte.substring (fin + 2) : juce::String());
        }

        texte = texte.trimEnd() + "\n\n" + marque + "\n" + prefixes;
        for (const auto& p : presets)
            texte << "\n<" << uri (p) << ">\n"
                  << "\ta pset:Preset ;\n"
                  << "\tlv2:appliesTo <" ONDRISE_URI_LV2 "> ;\n"
                  << "\trdfs:seeAlso <presets.ttl> .\n";
        return texte;
    }
}
