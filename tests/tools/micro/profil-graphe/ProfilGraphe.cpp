// profil-graphe : ce que PipeWire dit lui-même de ses cycles, lu sur son profileur
// (libpipewire-module-profiler) : le compteur de décrochages de chaque pilote, les cycles dont un
// nœud n'a pas fini à temps, les quanta. Une première ligne dit le profileur trouvé ; ensuite,
// chaque ligne lue sur l'entrée standard fait écrire le
// cumul en une ligne JSON (les maximums, eux, depuis la ligne précédente) ; la fin de l'entrée
// l'arrête.
#include <pipewire/impl.h>
#include <pipewire/pipewire.h>
#include <pipewire/extensions/profiler.h>
#include <spa/param/profiler.h>
#include <spa/pod/iter.h>
#include <spa/pod/parser.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

namespace
{
    struct Pilote
    {
        std::string nom;
        // -1 : PipeWire ne donne pas son compteur.
        std::int32_t premierDecrochage = -1, dernierDecrochage = 0;
        std::int64_t premierCycle = -1, dernierCycle = 0, cycles = 0;
    };

    struct Noeud
    {
        // Les cycles clos sans que le nœud ait fini, selon où il en était : pas déclenché (ceux d'avant
        // lui n'avaient pas fini), déclenché mais pas réveillé, réveillé mais pas fini.
        std::int64_t cycles = 0, nonDeclenche = 0, nonReveille = 0, nonFini = 0;
        // En microsecondes, sur les cycles finis : du signal au réveil, du réveil à la fin.
        std::int64_t reveilMax = 0, dureeMax = 0;
    };

    struct Profil
    {
        pw_main_loop* boucle = nullptr;
        pw_core* coeur = nullptr;
        pw_registry* registre = nullptr;
        pw_proxy* profileur = nullptr;
        spa_hook ecouteRegistre {}, ecouteProfileur {};
        std::map<std::uint32_t, Pilote> pilotes;
        std::map<std::string, Noeud> noeuds;
        std::map<std::int64_t, std::int64_t> quanta;
        std::string ligne;
    };

    // Un objet Profiler : un cycle d'un pilote et de ceux qu'il mène.
    void lireCycle (Profil& p, const spa_pod_object* objet)
    {
        std::int64_t compteur = 0, duree = 0;
        std::int32_t decrochages = -1;
        float charges[3] {};
        std::uint32_t idPilote = SPA_ID_INVALID;
        std::string nomPilote;
        const spa_pod_prop* prop = nullptr;
        SPA_POD_OBJECT_FOREACH (objet, prop)
        {
            if (prop->key == SPA_PROFILER_info)
                spa_pod_parse_struct (&prop->value, SPA_POD_Long (&compteur), SPA_POD_Float (&charges[0]),
                                      SPA_POD_Float (&charges[1]), SPA_POD_Float (&charges[2]), SPA_POD_Int (&decrochages));
            else if (prop->key == SPA_PROFILER_clock)
            {
                std::int32_t drapeaux = 0, id = 0;
                const char* nom = nullptr;
                std::int64_t nsec = 0, position = 0;
                spa_fraction frequence {};
                spa_pod_parse_struct (&prop->value, SPA_POD_Int (&drapeaux), SPA_POD_Int (&id), SPA_POD_String (&nom),
                                      SPA_POD_Long (&nsec), SPA_POD_Fraction (&frequence), SPA_POD_Long (&position),
                                      SPA_POD_Long (&duree));
            }
            else if (prop->key == SPA_PROFILER_driverBlock || prop->key == SPA_PROFILER_followerBlock)
            {
                std::int32_t id = 0, etat = 0;
                const char* nom = nullptr;
                std::int64_t precedent = 0, signal = 0, eveil = 0, fin = 0;
                if (spa_pod_parse_struct (&prop->value, SPA_POD_Int (&id), SPA_POD_String (&nom), SPA_POD_Long (&precedent),
                                          SPA_POD_Long (&signal), SPA_POD_Long (&eveil), SPA_POD_Long (&fin), SPA_POD_Int (&etat))
                    < 0 || nom == nullptr)
                    continue;
                if (prop->key == SPA_PROFILER_driverBlock)
                {
                    idPilote = (std::uint32_t) id;
                    nomPilote = nom;
                    continue;
                }
                // 3 : fini dans le cycle ; 4 : inactif ; 0, 1 ou 2 : pas fini quand le cycle s'est
                // clos, sa part du cycle manque.
                auto& n = p.noeuds[nom];
                ++n.cycles;
                if (etat == 0)
                    ++n.nonDeclenche;
                else if (etat == 1)
                    ++n.nonReveille;
                else if (etat == 2)
                    ++n.nonFini;
                else if (etat == 3 && signal > 0 && eveil >= signal && fin >= eveil)
                {
                    n.reveilMax = std::max (n.reveilMax, (eveil - signal) / 1000);
                    n.dureeMax = std::max (n.dureeMax, (fin - eveil) / 1000);
                }
            }
        }
        if (idPilote == SPA_ID_INVALID)
            return;
        auto& pilote = p.pilotes[idPilote];
        pilote.nom = nomPilote;
        if (pilote.premierCycle < 0)
        {
            pilote.premierCycle = compteur;
            pilote.premierDecrochage = decrochages;
        }
        pilote.dernierCycle = compteur;
        pilote.dernierDecrochage = decrochages;
        ++pilote.cycles;
        ++p.quanta[duree];
    }

    void surProfil (void* donnees, const spa_pod* pod)
    {
        auto& p = *static_cast<Profil*> (donnees);
        const auto* corps = SPA_POD_BODY_CONST (pod);
        for (auto* o = static_cast<const spa_pod*> (corps); spa_pod_is_inside (corps, SPA_POD_BODY_SIZE (pod), o);
             o = static_cast<const spa_pod*> (spa_pod_next (o)))
            if (spa_pod_is_object_type (o, SPA_TYPE_OBJECT_Profiler))
                lireCycle (p, reinterpret_cast<const spa_pod_object*> (o));
    }

    void surObjet (void* donnees, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t, const spa_dict*)
    {
        static const pw_profiler_events evenements { PW_VERSION_PROFILER_EVENTS, surProfil };
        auto& p = *static_cast<Profil*> (donnees);
        if (std::strcmp (type, PW_TYPE_INTERFACE_Profiler) != 0 || p.profileur != nullptr)
            return;
        p.profileur = static_cast<pw_proxy*> (pw_registry_bind (p.registre, id, type, PW_VERSION_PROFILER, 0));
        pw_proxy_add_object_listener (p.profileur, &p.ecouteProfileur, &evenements, &p);
        std::fputs ("{\"profileur\": true}\n", stdout);
        std::fflush (stdout);
    }

    void ecrireCumul (Profil& p)
    {
        std::string json = "{\"pilotes\": {";
        const char* sep = "";
        for (const auto& [id, pilote] : p.pilotes)
        {
            json += sep + ("\"" + pilote.nom + "\": {\"cycles\": " + std::to_string (pilote.cycles)
                           + ", \"compteur\": " + std::to_string (pilote.dernierCycle - pilote.premierCycle + 1)
                           + ", \"decrochages\": "
                           + std::to_string (pilote.premierDecrochage < 0 ? -1 : pilote.dernierDecrochage - pilote.premierDecrochage) + "}");
            sep = ", ";
        }
        json += "}, \"noeuds\": {";
        sep = "";
        for (const auto& [nom, n] : p.noeuds)
        {
            json += sep + ("\"" + nom + "\": {\"cycles\": " + std::to_string (n.cycles) + ", \"non_declenche\": "
                           + std::to_string (n.nonDeclenche) + ", \"non_reveille\": " + std::to_string (n.nonReveille)
                           + ", \"non_fini\": " + std::to_string (n.nonFini) + ", \"reveil_max_us\": " + std::to_string (n.reveilMax)
                           + ", \"duree_max_us\": " + std::to_string (n.dureeMax) + "}");
            sep = ", ";
        }
        json += "}, \"quanta\": {";
        sep = "";
        for (const auto& [q, n] : p.quanta)
        {
            json += sep + ("\"" + std::to_string (q) + "\": " + std::to_string (n));
            sep = ", ";
        }
        json += "}}\n";
        std::fputs (json.c_str(), stdout);
        std::fflush (stdout);
        for (auto& [nom, n] : p.noeuds)
            n.reveilMax = n.dureeMax = 0;
    }

    void surEntree (void* donnees, int fd, std::uint32_t)
    {
        auto& p = *static_cast<Profil*> (donnees);
        char octets[256];
        const auto lus = read (fd, octets, sizeof (octets));
        if (lus <= 0)
        {
            pw_main_loop_quit (p.boucle);
            return;
        }
        for (ssize_t i = 0; i < lus; ++i)
            if (octets[i] == '\n')
                ecrireCumul (p);
    }
}

int main (int argc, char** argv)
{
    pw_init (&argc, &argv);
    Profil p;
    p.boucle = pw_main_loop_new (nullptr);
    auto* contexte = pw_context_new (pw_main_loop_get_loop (p.boucle), nullptr, 0);
    // Le module côté client : il apporte de quoi lire l'interface Profiler.
    pw_context_load_module (contexte, PW_EXTENSION_MODULE_PROFILER, nullptr, nullptr);
    p.coeur = pw_context_connect (contexte, nullptr, 0);
    if (p.coeur == nullptr)
    {
        std::fputs ("profil-graphe : PipeWire ne répond pas\n", stderr);
        return 1;
    }
    static const pw_registry_events evenements { PW_VERSION_REGISTRY_EVENTS, surObjet, nullptr };
    p.registre = pw_core_get_registry (p.coeur, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener (p.registre, &p.ecouteRegistre, &evenements, &p);
    pw_loop_add_io (pw_main_loop_get_loop (p.boucle), STDIN_FILENO, SPA_IO_IN | SPA_IO_HUP, false, surEntree, &p);
    pw_main_loop_run (p.boucle);
    ecrireCumul (p);
    if (p.profileur != nullptr)
        pw_proxy_destroy (p.profileur);
    pw_proxy_destroy (reinterpret_cast<pw_proxy*> (p.registre));
    pw_core_disconnect (p.coeur);
    pw_context_destroy (contexte);
    pw_main_loop_destroy (p.boucle);
    pw_deinit();
    return 0;
}
