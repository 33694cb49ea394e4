#include "HoteLv2.h"
#include "lv2/PortsAtome.h"
#include "shell/OndriseProcessor.h"

#include <gtest/gtest.h>

#include <lv2/patch/patch.h>

#include <cmath>
#include <optional>

// Un hôte qui ne relie que les ports audio (le filter-chain de PipeWire) : dsp.ttl dit les ports
// atome optionnels, et le greffon traite le son sans eux, sans tomber.

TEST (PortsLv2, LesPortsAtomeSontOptionnels)
{
    const MondeLv2 lv2;
    ASSERT_NE (lv2.plugin, nullptr) << paquetLv2();
    auto* atome = lilv_new_uri (lv2.monde, LV2_ATOM__AtomPort);
    auto* optionnel = lilv_new_uri (lv2.monde, LV2_CORE__connectionOptional);
    std::vector<uint32_t> ports;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (lv2.plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (lv2.plugin, i);
        if (! lilv_port_is_a (lv2.plugin, port, atome))
            continue;
        ports.push_back (i);
        EXPECT_TRUE (lilv_port_has_property (lv2.plugin, port, optionnel)) << "port " << i;
    }
    // Les numéros que l'enveloppe du greffon connaît.
    EXPECT_EQ (ports, (std::vector<uint32_t> { lv2::portAtomeEntree, lv2::portAtomeSortie }));
    lilv_node_free (optionnel);
    lilv_node_free (atome);
}

// Les ports atome reliés ou non, ou reliés puis déliés (un tampon nul) : le son passe, et un port de
// sortie relié reçoit une séquence.
TEST (PortsLv2, LeSonPasseQuelsQueSoientLesPortsAtomeRelies)
{
    struct Cas
    {
        const char* nom;
        bool entree, sortie, delies;
    };
    const Cas cas[] = { { "aucun", false, false, false }, { "entrée seule", true, false, false },
                        { "sortie seule", false, true, false }, { "les deux", true, true, false },
                        { "reliés puis déliés", true, true, true } };

    const MondeLv2 lv2;
    ASSERT_NE (lv2.plugin, nullptr) << paquetLv2();
    for (const auto& c : cas)
    {
        Hote hote;
        auto* instance = lilv_plugin_instantiate (lv2.plugin, 48000.0, hote.fonctions.data());
        ASSERT_NE (instance, nullptr) << c.nom;
        const auto n = (size_t) hote.bloc;
        std::vector<float> audio[4];
        for (uint32_t p = 0; p < 4; ++p)
        {
            audio[p].assign (n, 0.0f);
            lilv_instance_connect_port (instance, p, audio[p].data());
        }
        LV2_Atom_Sequence entree {};
        entree.atom.type = hote.id (LV2_ATOM__Sequence);
        entree.atom.size = sizeof (LV2_Atom_Sequence_Body);
        std::vector<uint64_t> sortie (lv2::tailleSequenceSortie / sizeof (uint64_t) + 1);
        auto& atomeSortie = *reinterpret_cast<LV2_Atom*> (sortie.data());
        if (c.entree)
            lilv_instance_connect_port (instance, lv2::portAtomeEntree, &entree);
        if (c.sortie)
            lilv_instance_connect_port (instance, lv2::portAtomeSortie, sortie.data());
        if (c.delies)
        {
            lilv_instance_connect_port (instance, lv2::portAtomeEntree, nullptr);
            lilv_instance_connect_port (instance, lv2::portAtomeSortie, nullptr);
        }

        lilv_instance_activate (instance);
        double energie = 0.0;
        size_t t = 0;
        // Une seconde d'un la à 220 Hz : bien au-delà des 2048 échantillons de retard du traitement.
        for (int b = 0; b < 94; ++b)
        {
            for (size_t i = 0; i < n; ++i, ++t)
                audio[0][i] = audio[1][i] = 0.5f * (float) std::sin (2.0 * M_PI * 220.0 * (double) t / 48000.0);
            atomeSortie.type = hote.id (LV2_ATOM__Chunk);
            atomeSortie.size = (uint32_t) (sortie.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
            lilv_instance_run (instance, (uint32_t) n);
            for (size_t i = 0; i < n; ++i)
                energie += (double) audio[2][i] * audio[2][i] + (double) audio[3][i] * audio[3][i];
        }
        lilv_instance_deactivate (instance);
        EXPECT_GT (energie, 1.0) << c.nom;
        const auto sequenceRecue = atomeSortie.type == hote.id (LV2_ATOM__Sequence);
        EXPECT_EQ (sequenceRecue, c.sortie && ! c.delies) << c.nom;
        lilv_instance_free (instance);
    }
}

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
