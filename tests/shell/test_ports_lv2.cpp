#include "HoteLv2.h"
#include "lv2/PortsAtome.h"

#include <gtest/gtest.h>

#include <cmath>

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
