#pragma once

#include <juce_core/juce_core.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <map>
#include <string>
#include <vector>

// Le paquet construit, ou celui qu'un paquet Debian a installé (ONDRISE_LV2).
inline juce::String paquetLv2()
{
    const auto installe = juce::SystemStats::getEnvironmentVariable ("ONDRISE_LV2", {});
    return installe.isNotEmpty() ? installe : juce::String (ONDRISE_LV2);
}

// Ce qu'un hôte LV2 fournit au module de JUCE : URID, options (taille de bloc), blocs bornés.
struct Hote
{
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    LV2_URID_Map carte { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Hote*> (h)->id (uri); } };
    LV2_URID_Unmap inverse { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<Hote*> (h)->uri (id); } };
    int32_t bloc = 512;
    std::vector<LV2_Options_Option> options;
    LV2_Feature fCarte { LV2_URID__map, &carte }, fInverse { LV2_URID__unmap, &inverse },
                fOptions { LV2_OPTIONS__options, nullptr }, fBorne { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    std::vector<const LV2_Feature*> fonctions;

    Hote()
    {
        options = { { LV2_OPTIONS_INSTANCE, 0, id (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), id (LV2_ATOM__Int), &bloc },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        fOptions.data = options.data();
        fonctions = { &fCarte, &fInverse, &fOptions, &fBorne, nullptr };
    }

    LV2_URID id (const char* texte)
    {
        const auto [it, nouveau] = ids.emplace (texte, (LV2_URID) ids.size() + 1);
        if (nouveau)
            uris.push_back (texte);
        return it->second;
    }

    const char* uri (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }
};


// Le paquet chargé par lilv, comme un hôte le charge, et le greffon qu'il décrit.
struct MondeLv2
{
    LilvWorld* monde = lilv_world_new();
    LilvNode* paquet = nullptr;
    LilvNode* uriPlugin = lilv_new_uri (monde, "urn:brimela:ondrise");
    const LilvPlugin* plugin = nullptr;

    MondeLv2()
    {
        const auto chemin = paquetLv2().trimCharactersAtEnd ("/") + "/";
        paquet = lilv_new_file_uri (monde, nullptr, chemin.toRawUTF8());
        lilv_world_load_bundle (monde, paquet);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (monde), uriPlugin);
    }

    ~MondeLv2()
    {
        lilv_node_free (uriPlugin);
        lilv_node_free (paquet);
        lilv_world_free (monde);
    }

    MondeLv2 (const MondeLv2&) = delete;
    MondeLv2& operator= (const MondeLv2&) = delete;
};
