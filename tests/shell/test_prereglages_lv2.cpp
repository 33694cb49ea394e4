#include "shell/OndriseProcessor.h"
#include "shell/Personnages.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace
{
    // Le paquet construit, ou celui qu'un paquet Debian a installé (ONDRISE_LV2).
    juce::String paquetLv2()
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

    // La chaîne d'état que le module rend à l'hôte, décodée comme il l'a codée.
    juce::MemoryBlock etatSauve (LilvWorld* monde, const LilvPlugin* plugin, LilvInstance* instance, Hote& hote)
    {
        auto* etat = lilv_state_new_from_instance (plugin, instance, &hote.carte, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, hote.fonctions.data());
        char* texte = lilv_state_to_string (monde, &hote.carte, &hote.inverse, etat, "urn:ondrise:essai", nullptr);
        const std::string turtle = texte != nullptr ? texte : "";
        lilv_free (texte);
        lilv_state_free (etat);

        std::smatch m;
        juce::MemoryBlock bloc;
        if (std::regex_search (turtle, m, std::regex (R"re(StateString>\s+"([^"]*)")re")))
            bloc.fromBase64Encoding (m[1].str());
        return bloc;
    }
}

// Chaque préréglage LV2 du paquet, trouvé et appliqué par lilv (la bibliothèque des hôtes LV2) à une
// instance neuve du module, donne l'état qu'un clic sur le personnage donne.
TEST (PrereglagesLv2, ChaquePresetDonneLEtatDuPersonnage)
{
    auto* monde = lilv_world_new();
    const auto chemin = paquetLv2().trimCharactersAtEnd ("/") + "/";
    auto* paquet = lilv_new_file_uri (monde, nullptr, chemin.toRawUTF8());
    lilv_world_load_bundle (monde, paquet);

    auto* uriPlugin = lilv_new_uri (monde, "urn:brimela:ondrise");
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (monde), uriPlugin);
    ASSERT_NE (plugin, nullptr) << chemin;

    auto* classePreset = lilv_new_uri (monde, LV2_PRESETS__Preset);
    auto* etiquette = lilv_new_uri (monde, "http://www.w3.org/2000/01/rdf-schema#label");
    auto* presets = lilv_plugin_get_related (plugin, classePreset);
    EXPECT_EQ (lilv_nodes_size (presets), (unsigned) nombrePersonnages);

    std::vector<juce::String> vus;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (monde, preset);
        auto* nomNoeud = lilv_world_get (monde, preset, etiquette, nullptr);
        ASSERT_NE (nomNoeud, nullptr);
        const auto nom = juce::String::fromUTF8 (lilv_node_as_string (nomNoeud));
        lilv_node_free (nomNoeud);
        vus.push_back (nom);

        OndriseProcessor attendu;
        int index = -1;
        for (int k = 0; k < nombrePersonnages; ++k)
            if (attendu.nomPersonnage (k) == nom)
                index = k;
        ASSERT_GE (index, 0) << nom;
        attendu.appliquerPersonnage (index);
        juce::MemoryBlock etatAttendu;
        attendu.getStateInformation (etatAttendu);

        Hote hote;
        auto* instance = lilv_plugin_instantiate (plugin, 48000.0, hote.fonctions.data());
        ASSERT_NE (instance, nullptr) << nom;
        auto* etat = lilv_state_new_from_world (monde, &hote.carte, preset);
        ASSERT_NE (etat, nullptr) << nom;
        lilv_state_restore (etat, instance, nullptr, nullptr, 0, hote.fonctions.data());
        EXPECT_EQ (etatSauve (monde, plugin, instance, hote), etatAttendu) << nom;
        lilv_state_free (etat);
        lilv_instance_free (instance);
    }
    EXPECT_EQ (vus.size(), (size_t) nombrePersonnages);

    lilv_nodes_free (presets);
    lilv_node_free (etiquette);
    lilv_node_free (classePreset);
    lilv_node_free (uriPlugin);
    lilv_node_free (paquet);
    lilv_world_free (monde);
}
