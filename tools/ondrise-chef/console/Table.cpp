/*
 * Describes the plug-in's parameters, panels and characters as one JSON text, so the page can
 * build its controls without a list of its own. tableJson gathers the three parts from the
 * plug-in's own tables, and the groups refer to parameters by id. valeursPersonnage serves both
 * this text and the console's character requests, so what the page is told and what is sent come
 * from the same place.
 */
#include "Table.h"

#include "editor/Textes.h"
#include "network/Json.h"
#include "network/Messages.h"
#include "shell/Parametres.h"
#include "shell/Personnages.h"

namespace console
{
    namespace
    {
        using brimela::reseau::objet;

        // Goes through fromUTF8 because juce::String's plain const char* constructor is meant for
        // ASCII, and the texts have accents. A null pointer becomes an empty string.
        juce::String u (const char* utf8) { return juce::String::fromUTF8 (utf8 != nullptr ? utf8 : ""); }

        // Les bornes et pas sont des float : 0,01 s'écrit 0.01 et non 0.009999999776483.
        double decimal (float v) { return juce::String (v).getDoubleValue(); }

        // The names returned here are what the page reads, so changing one means changing the page
        // as well.
        const char* nomGenre (Genre g)
        {
            switch (g)
            {
                case Genre::interrupteur: return "interrupteur";
                case Genre::choix:        return "choix";
                case Genre::entier:       return "entier";
                case Genre::continu:      break;
            }
            return "reel";
        }

        const char* nomPersonnage (DansPersonnage p)
        {
            switch (p)
            {
                case DansPersonnage::regle:   return "regle";
                case DansPersonnage::compare: return "compare";
                case DansPersonnage::non:     break;
            }
            return "non";
        }

        // « biais » is the skew factor of the JUCE range, which the page needs to place a raw
        // value on a slider the way the plug-in does.
        juce::var parametre (const DescriptionParametre& d)
        {
            juce::Array<juce::var> choix;
            for (const auto& nom : d.textesChoix())
                choix.add (nom);
            return objet ({ { "id", d.id }, { "nom", u (d.nom) }, { "genre", nomGenre (d.genre) },
                            { "min", decimal (d.min) }, { "max", decimal (d.max) }, { "pas", decimal (d.pas) },
                            { "biais", (double) d.plage().skew }, { "defaut", decimal (d.defaut) }, { "unite", u (d.unite) },
                            { "choix", choix }, { "libelle", u (d.libelle) }, { "aide", u (d.aide) },
                            { "personnage", nomPersonnage (d.personnage) }, { "allumePar", u (d.allumePar) } });
        }
    }

    // Keeps the order of tableParametres and leaves out parameters marked « non »; those marked «
    // compare » are included along with « regle ». The ids are pointers, not copies, so they must
    // stay valid while the result is used.
    std::vector<std::pair<const char*, double>> valeursPersonnage (const Personnage& p)
    {
        std::vector<std::pair<const char*, double>> valeurs;
        for (const auto& d : tableParametres())
            if (d.personnage != DansPersonnage::non)
                valeurs.emplace_back (d.id, (double) p.valeur (d));
        return valeurs;
    }

    std::string tableJson()
    {
        juce::Array<juce::var> parametres;
        for (const auto& d : tableParametres())
            parametres.add (parametre (d));

        juce::Array<juce::var> lesPersonnages;
        for (const auto& p : personnages())
        {
            // Created with new but not leaked: the juce::var made from it below takes shared
            // ownership by reference counting.
            auto* valeurs = new juce::DynamicObject();
            for (const auto& [id, v] : valeursPersonnage (p))
                valeurs->setProperty (id, v);
            // « sequenceur » tells the page whether the character has a pattern, without sending
            // the pattern itself.
            lesPersonnages.add (objet ({ { "nom", u (p.nom) }, { "description", u (p.description) },
                                         { "sequenceur", p.motif != nullptr }, { "valeurs", juce::var (valeurs) } }));
        }

        // Les groupes de la page sont les panneaux de la fenêtre, dans le même ordre.
        juce::Array<juce::var> groupes;
        for (const auto panneau : panneaux)
        {
            juce::Array<juce::var> ids;
            // Only ids go in the group; the page finds the full description under « parametres ».
            for (const auto* d : parametresDuPanneau (panneau))
                ids.add (d->id);
            groupes.add (objet ({ { "titre", textes::titrePanneau (panneau) }, { "ids", ids } }));
        }

        const auto racine = objet ({ { "parametres", parametres }, { "groupes", groupes }, { "personnages", lesPersonnages },
                                     { "titrePersonnages", textes::titrePersonnages() },
                                     { "sousTitrePersonnages", textes::sousTitrePersonnages() },
                                     { "description", textes::description() } });
        // Built on each call; the console calls it once and keeps the text.
        return brimela::reseau::ecrireJson (racine).toStdString();
    }
}
