#include "HoteLv2.h"
#include "shell/OndriseProcessor.h"

#include <gtest/gtest.h>

#include <lv2/patch/patch.h>

#include <optional>

// Ce qu'un hôte LV2 lit de dsp.ttl (jalv, Ardour : les réglages par patch:writable, leur nom, leur
// valeur par défaut et leurs bornes ; l'auteur) doit être ce que le greffon fait.

namespace
{
    constexpr const char* rdfs = "http://www.w3.org/2000/01/rdf-schema#";

    struct Noeud
    {
        LilvNode* n;
        explicit Noeud (LilvNode* noeud) : n (noeud) {}
        ~Noeud() { lilv_node_free (n); }
        Noeud (const Noeud&) = delete;
        Noeud& operator= (const Noeud&) = delete;
    };

    std::optional<juce::String> texte (const MondeLv2& lv2, const LilvNode* sujet, const char* predicat)
    {
        const Noeud p (lilv_new_uri (lv2.monde, predicat));
        const Noeud valeur (lilv_world_get (lv2.monde, sujet, p.n, nullptr));
        if (valeur.n == nullptr)
            return std::nullopt;
        return juce::String::fromUTF8 (lilv_node_as_string (valeur.n));
    }

    std::optional<float> nombre (const MondeLv2& lv2, const LilvNode* sujet, const char* predicat)
    {
        const Noeud p (lilv_new_uri (lv2.monde, predicat));
        const Noeud valeur (lilv_world_get (lv2.monde, sujet, p.n, nullptr));
        if (valeur.n == nullptr || ! (lilv_node_is_float (valeur.n) || lilv_node_is_int (valeur.n)))
            return std::nullopt;
        return lilv_node_as_float (valeur.n);
    }
}

TEST (MetadonneesLv2, ChaqueReglageDitSonNomSonDefautEtSesBornes)
{
    const MondeLv2 lv2;
    ASSERT_NE (lv2.plugin, nullptr) << paquetLv2();
    // lilv ne lit dsp.ttl qu'à la première question sur le greffon.
    lilv_node_free (lilv_plugin_get_name (lv2.plugin));

    const Noeud ecrivables (lilv_new_uri (lv2.monde, LV2_PATCH__writable));
    auto* proprietes = lilv_world_find_nodes (lv2.monde, lv2.uriPlugin, ecrivables.n, nullptr);
    OndriseProcessor processeur;
    const auto& parametres = processeur.getParameters();
    EXPECT_EQ ((int) lilv_nodes_size (proprietes), parametres.size());

    const auto label = juce::String (rdfs) + "label";
    for (auto* parametre : parametres)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parametre);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (p->getParameterID());
        const Noeud propriete (lilv_new_uri (lv2.monde, ("urn:brimela:ondrise:" + p->getParameterID()).toRawUTF8()));
        EXPECT_TRUE (lilv_nodes_contains (proprietes, propriete.n));
        EXPECT_EQ (texte (lv2, propriete.n, label.toRawUTF8()), p->getName (100));
        const auto& plage = p->getNormalisableRange();
        // Le défaut du greffon est gardé normalisé : revenu à l'échelle par une plage courbée, il
        // s'écarte de quelques ulp de la valeur écrite en décimal.
        const auto defaut = nombre (lv2, propriete.n, LV2_CORE__default);
        ASSERT_TRUE (defaut.has_value());
        EXPECT_NEAR (*defaut, plage.convertFrom0to1 (p->getDefaultValue()), 1.0e-5f * (plage.end - plage.start));
        EXPECT_EQ (nombre (lv2, propriete.n, LV2_CORE__minimum), plage.start);
        EXPECT_EQ (nombre (lv2, propriete.n, LV2_CORE__maximum), plage.end);
    }
    lilv_nodes_free (proprietes);
}

// L'auteur sans adresse ni site vides (une URI <> vaut l'adresse de dsp.ttl) ; la clé sous laquelle
// l'état est rangé (préréglages, sessions des hôtes) est une propriété nommée.
TEST (MetadonneesLv2, AuteurEtCleDEtatSansChampVide)
{
    const MondeLv2 lv2;
    ASSERT_NE (lv2.plugin, nullptr) << paquetLv2();
    const Noeud nom (lilv_plugin_get_author_name (lv2.plugin));
    ASSERT_NE (nom.n, nullptr);
    EXPECT_STREQ (lilv_node_as_string (nom.n), "Brimela");
    for (auto* champ : { lilv_plugin_get_author_email (lv2.plugin), lilv_plugin_get_author_homepage (lv2.plugin) })
    {
        const Noeud n (champ);
        if (n.n != nullptr)
        {
            EXPECT_FALSE (juce::String (lilv_node_as_string (n.n)).containsIgnoreCase (".ttl")) << lilv_node_as_string (n.n);
        }
    }

    const Noeud cle (lilv_new_uri (lv2.monde, "urn:brimela:ondrise:StateString"));
    const auto nomCle = texte (lv2, cle.n, (juce::String (rdfs) + "label").toRawUTF8());
    ASSERT_TRUE (nomCle.has_value());
    EXPECT_TRUE (nomCle->isNotEmpty());
}
