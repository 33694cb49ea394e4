#include "HoteLv2.h"
#include "shell/OndriseProcessor.h"
#include "shell/Personnages.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <regex>
#include <string>

namespace
{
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
    const MondeLv2 lv2;
    auto* monde = lv2.monde;
    const auto* plugin = lv2.plugin;
    ASSERT_NE (plugin, nullptr) << paquetLv2();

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
}
