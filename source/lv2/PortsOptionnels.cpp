// Le greffon LV2 face à un hôte qui ne relie que les ports audio (le filter-chain de PipeWire) : les
// points d'entrée de JUCE, renommés à la compilation, sont enveloppés ici. Un port atome laissé sans
// tampon reçoit le sien, préparé à l'instanciation : une séquence vide à lire, une place où écrire.
#include "PortsAtome.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <new>
#include <vector>

extern "C" const LV2_Descriptor* ondriseDescripteurJuce (uint32_t index);
extern "C" const LV2UI_Descriptor* ondriseDescripteurInterfaceJuce (uint32_t index);

namespace
{
    using namespace lv2;

    struct Instance
    {
        Instance (const LV2_Descriptor& descripteur, LV2_Handle instanceJuce, LV2_URID typeSequence, LV2_URID typeMorceau)
            : juce (descripteur), greffon (instanceJuce), sequence (typeSequence), morceau (typeMorceau) {}

        const LV2_Descriptor& juce;
        LV2_Handle greffon;
        LV2_URID sequence, morceau;
        LV2_Atom_Sequence entreeVide {};
        // En mots de 64 bits : l'alignement que LV2 demande aux atomes.
        std::vector<std::uint64_t> sortie;
        bool sortieReliee = false;

        void preparerSortie() noexcept
        {
            auto& atome = *reinterpret_cast<LV2_Atom*> (sortie.data());
            atome.type = morceau;
            atome.size = (std::uint32_t) (sortie.size() * sizeof (std::uint64_t) - sizeof (LV2_Atom));
        }
    };

    Instance& instance (LV2_Handle h) { return *static_cast<Instance*> (h); }

    const LV2_Descriptor& descripteurJuce() { return *ondriseDescripteurJuce (0); }

    const void* chercherFonction (const LV2_Feature* const* fonctions, const char* uri)
    {
        for (auto f = fonctions; f != nullptr && *f != nullptr; ++f)
            if (std::strcmp ((*f)->URI, uri) == 0)
                return (*f)->data;
        return nullptr;
    }

    LV2_Handle instancier (const LV2_Descriptor*, double frequence, const char* paquet, const LV2_Feature* const* fonctions)
    {
        const auto* table = static_cast<const LV2_URID_Map*> (chercherFonction (fonctions, LV2_URID__map));
        if (table == nullptr)
            return nullptr;
        const auto& juce = descripteurJuce();
        const auto greffon = juce.instantiate (&juce, frequence, paquet, fonctions);
        if (greffon == nullptr)
            return nullptr;

        auto* i = new (std::nothrow) Instance (juce, greffon, table->map (table->handle, LV2_ATOM__Sequence),
                                               table->map (table->handle, LV2_ATOM__Chunk));
        try
        {
            if (i != nullptr)
                i->sortie.resize ((tailleSequenceSortie + sizeof (std::uint64_t) - 1) / sizeof (std::uint64_t));
        }
        catch (const std::bad_alloc&)
        {
            delete i;
            i = nullptr;
        }
        if (i == nullptr)
        {
            juce.cleanup (greffon);
            return nullptr;
        }
        i->entreeVide.atom.type = i->sequence;
        i->entreeVide.atom.size = sizeof (LV2_Atom_Sequence_Body);
        // Reliés d'office aux nôtres : un hôte qui ne les relie jamais ne laisse rien de vide.
        juce.connect_port (greffon, portAtomeEntree, &i->entreeVide);
        juce.connect_port (greffon, portAtomeSortie, i->sortie.data());
        return i;
    }

    void relier (LV2_Handle h, uint32_t port, void* donnees)
    {
        auto& i = instance (h);
        if (port == portAtomeEntree && donnees == nullptr)
            donnees = &i.entreeVide;
        else if (port == portAtomeSortie)
        {
            i.sortieReliee = donnees != nullptr;
            if (donnees == nullptr)
                donnees = i.sortie.data();
        }
        i.juce.connect_port (i.greffon, port, donnees);
    }

    void activer (LV2_Handle h) { instance (h).juce.activate (instance (h).greffon); }

    // Fil audio : aucune allocation, seulement l'en-tête de la place de sortie remis.
    void traiter (LV2_Handle h, uint32_t echantillons)
    {
        auto& i = instance (h);
        if (! i.sortieReliee)
            i.preparerSortie();
        i.juce.run (i.greffon, echantillons);
    }

    void desactiver (LV2_Handle h) { instance (h).juce.deactivate (instance (h).greffon); }

    void liberer (LV2_Handle h)
    {
        auto* i = static_cast<Instance*> (h);
        i->juce.cleanup (i->greffon);
        delete i;
    }

    LV2_State_Status sauver (LV2_Handle h, LV2_State_Store_Function ranger, LV2_State_Handle etat, uint32_t drapeaux,
                             const LV2_Feature* const* fonctions)
    {
        const auto* juce = static_cast<const LV2_State_Interface*> (descripteurJuce().extension_data (LV2_STATE__interface));
        return juce->save (instance (h).greffon, ranger, etat, drapeaux, fonctions);
    }

    LV2_State_Status restaurer (LV2_Handle h, LV2_State_Retrieve_Function chercher, LV2_State_Handle etat, uint32_t drapeaux,
                                const LV2_Feature* const* fonctions)
    {
        const auto* juce = static_cast<const LV2_State_Interface*> (descripteurJuce().extension_data (LV2_STATE__interface));
        return juce->restore (instance (h).greffon, chercher, etat, drapeaux, fonctions);
    }

    // Les interfaces qui reçoivent une instance passent par nous ; les autres (le manifeste que
    // JUCE écrit à la construction) sont les siennes.
    const void* extension (const char* uri)
    {
        static const LV2_State_Interface etat { sauver, restaurer };
        if (std::strcmp (uri, LV2_STATE__interface) == 0)
            return &etat;
        return descripteurJuce().extension_data (uri);
    }

    // L'interface de JUCE prend le greffon par l'accès à l'instance : le sien, pas notre enveloppe.
    LV2UI_Handle instancierInterface (const LV2UI_Descriptor*, const char* uri, const char* paquet, LV2UI_Write_Function ecrire,
                                      LV2UI_Controller controleur, LV2UI_Widget* widget, const LV2_Feature* const* fonctions)
    {
        std::vector<LV2_Feature> copies;
        std::vector<const LV2_Feature*> liste;
        try
        {
            for (auto f = fonctions; f != nullptr && *f != nullptr; ++f)
                copies.push_back (**f);
            for (auto& f : copies)
            {
                if (std::strcmp (f.URI, LV2_INSTANCE_ACCESS_URI) == 0 && f.data != nullptr)
                    f.data = instance (f.data).greffon;
                liste.push_back (&f);
            }
            liste.push_back (nullptr);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        const auto* juce = ondriseDescripteurInterfaceJuce (0);
        return juce->instantiate (juce, uri, paquet, ecrire, controleur, widget, liste.data());
    }
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;
    static const LV2_Descriptor descripteur { descripteurJuce().URI, instancier, relier, activer, traiter, desactiver,
                                              liberer, extension };
    return &descripteur;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    const auto* juce = ondriseDescripteurInterfaceJuce (index);
    if (juce == nullptr)
        return nullptr;
    static const LV2UI_Descriptor descripteur { juce->URI, instancierInterface, juce->cleanup, juce->port_event,
                                                juce->extension_data };
    return &descripteur;
}
