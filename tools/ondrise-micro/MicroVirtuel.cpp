/*
 * Publishes a processed voice as a PipeWire source, fed by a capture stream and optionally played
 * back by a third one. ouvrir reads the server's objects through the registry, picks the channel
 * count and rate, has the processing prepared, then creates the streams. From then on traiterCycle
 * runs on the capture's real-time thread, fills the output buffers and triggers the other streams,
 * while the state callbacks switch the capture on and off. The maps and stream pointers are shared
 * under the loop lock; the real-time thread gets its clock and listening state through atomics.
 * Losing the server only sets perdu, and surveiller, called regularly, rebuilds the connection.
 */
#include "MicroVirtuel.h"

#include "Erreur.h"

#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>
#include <unistd.h>

namespace micro
{
    using namespace reglages;

    namespace
    {
        // Wait between two connection attempts; the journal message in surveiller quotes the same
        // two seconds and has to follow any change.
        constexpr juce::uint32 delaiReconnexionMs = 2000;

        // A null dictionary and a missing key both give an empty string, which callers then read
        // as the number 0.
        juce::String lire (const spa_dict* d, const char* cle)
        {
            const auto* v = d != nullptr ? spa_dict_lookup (d, cle) : nullptr;
            return v != nullptr ? juce::String::fromUTF8 (v) : juce::String();
        }

        bool estMicro (const juce::String& classe)
        {
            return classe == "Audio/Source" || classe == "Audio/Source/Virtual" || classe == "Audio/Duplex";
        }
    }

    juce::String texteCanaux (int canaux)
    {
        return canaux == 1 ? "mono" : juce::String::fromUTF8 ("stéréo");
    }

    // The event tables are members because PipeWire keeps pointers to them for as long as the
    // listeners exist. They are filled before any connection, and callbacks not set here stay null
    // and are not called.
    MicroVirtuel::MicroVirtuel (Traitement& traitementVoulu, juce::String entreeVoulue, juce::String nomVoulu,
                                std::optional<juce::String> ecouteVoulue)
        : traitement (traitementVoulu), entree (std::move (entreeVoulue)), nom (std::move (nomVoulu)), sortieEcoute (std::move (ecouteVoulue))
    {
        evenementsCoeur.version = PW_VERSION_CORE_EVENTS;
        evenementsCoeur.info = surInfoCoeur;
        evenementsCoeur.done = surFinCoeur;
        evenementsCoeur.error = surErreurCoeur;
        evenementsRegistre.version = PW_VERSION_REGISTRY_EVENTS;
        evenementsRegistre.global = surObjet;
        evenementsRegistre.global_remove = surRetrait;
        evenementsMetadonnees.version = PW_VERSION_METADATA_EVENTS;
        evenementsMetadonnees.property = surMetadonnee;
        evenementsCapture.version = PW_VERSION_STREAM_EVENTS;
        evenementsCapture.process = traiterCycle;
        evenementsCapture.io_changed = surZoneCapture;
        evenementsSource.version = PW_VERSION_STREAM_EVENTS;
        evenementsSource.state_changed = surEtatSource;
        evenementsRetour.version = PW_VERSION_STREAM_EVENTS;
        evenementsRetour.state_changed = surEtatEcoute;

        boucle = pw_thread_loop_new ("ondrise-micro", nullptr);
        if (boucle == nullptr)
            throw Erreur { "PipeWire : impossible de créer sa boucle"_u };
        // La configuration des clients temps réel : le fil du traitement passe en priorité temps réel.
        contexte = pw_context_new (pw_thread_loop_get_loop (boucle), pw_properties_new (PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
        // A constructor that throws never reaches the destructor, so whatever was created so far
        // is released by hand, the context before the loop it was built on.
        if (contexte == nullptr || pw_thread_loop_start (boucle) < 0)
        {
            if (contexte != nullptr)
                pw_context_destroy (contexte);
            pw_thread_loop_destroy (boucle);
            throw Erreur { "PipeWire : impossible de démarrer sa boucle"_u };
        }
    }

    // The streams and the connection are taken down under the lock while the loop still runs. The
    // lock must be released before the stop, which joins the loop's thread and would otherwise
    // wait on it forever. The context goes once no callback can run, and the loop last.
    MicroVirtuel::~MicroVirtuel()
    {
        pw_thread_loop_lock (boucle);
        deconnecter();
        pw_thread_loop_unlock (boucle);
        pw_thread_loop_stop (boucle);
        pw_context_destroy (contexte);
        pw_thread_loop_destroy (boucle);
    }

    // Works in three steps: read the graph under the lock, prepare the processing without it, then
    // create the streams under it again. Each error path disconnects and unlocks before throwing,
    // so a failed call leaves no stream and no held lock.
    MicroVirtuel::Ouverture MicroVirtuel::ouvrir (const std::function<void (int, double)>& preparer)
    {
        pw_thread_loop_lock (boucle);
        if (! connecter())
        {
            deconnecter();
            pw_thread_loop_unlock (boucle);
            throw Erreur { "PipeWire ne répond pas : aucun serveur PipeWire pour cet utilisateur (XDG_RUNTIME_DIR="_u
                           + juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", "non défini"_u) + ")" };
        }

        // Points into noeuds, which surRetrait may change as soon as the lock is released; what is
        // needed from it is copied into ouverture before that.
        const Noeud* choisi = nullptr;
        juce::StringArray micros;
        for (const auto& [id, n] : noeuds)
        {
            if (n.nom == nom && n.classe == "Audio/Source")
            {
                deconnecter();
                pw_thread_loop_unlock (boucle);
                throw Erreur { "une source « "_u + nom + " » est déjà dans PipeWire ; --nom NOM pour en publier une autre"_u };
            }
            if (! estMicro (n.classe))
                continue;
            micros.add (n.nom);
            // A requested microphone matches by name or by description, the default one by name
            // only. If several nodes match, the one with the highest id wins, since the map is
            // walked in id order.
            const auto voulu = entree.isNotEmpty() ? entree : microParDefaut;
            if (n.nom == voulu || (entree.isNotEmpty() && n.description == entree))
                choisi = &n;
        }
        // Only a microphone asked for by name is required. With no default microphone the source
        // is still published, in stereo, and waits for one.
        if (entree.isNotEmpty() && choisi == nullptr)
        {
            deconnecter();
            pw_thread_loop_unlock (boucle);
            throw Erreur { "micro inconnu : « "_u + entree + " » ; micros présents : "_u
                           + (micros.isEmpty() ? "aucun"_u : micros.joinIntoString (", ")) };
        }

        // A microphone that declares one channel gives mono; 2, 6 or an undeclared count read as 0
        // all give stereo. creerFlux uses these values again after a reconnection, so the format
        // stays the one the processing was prepared for.
        ouverture.canaux = choisi != nullptr && choisi->canaux == 1 ? 1 : 2;
        ouverture.sampleRate = frequenceGraphe;
        ouverture.micro = choisi != nullptr ? choisi->nom : juce::String();
        pw_thread_loop_unlock (boucle);

        // La préparation (plans de la FFT) prend son temps : hors du verrou de la boucle.
        preparer (ouverture.canaux, ouverture.sampleRate);

        // If a stream cannot be created here, creerFlux sets perdu instead of throwing, and the
        // next surveiller starts over.
        pw_thread_loop_lock (boucle);
        creerFlux();
        pw_thread_loop_unlock (boucle);

        dernierMicro = ouverture.micro;
        return ouverture;
    }

    // Sous le verrou de la boucle.
    bool MicroVirtuel::connecter()
    {
        // Cleared first, because the callbacks may set it again during the waits below. When false
        // is returned, part of the connection may already exist, and both callers then run
        // deconnecter to release it.
        perdu = false;
        coeur = pw_context_connect (contexte, nullptr, 0);
        if (coeur == nullptr)
            return false;
        pw_core_add_listener (coeur, &ecouteCoeur, &evenementsCoeur, this);
        registre = pw_core_get_registry (coeur, PW_VERSION_REGISTRY, 0);
        pw_registry_add_listener (registre, &ecouteRegistre, &evenementsRegistre, this);
        // Les objets d'abord, puis les valeurs des métadonnées liées en les voyant.
        synchroniser();
        // The first round trip lets surObjet bind the metadata object; its values arrive only
        // after that request, so a single round trip would leave microParDefaut empty.
        synchroniser();
        return ! perdu;
    }

    void MicroVirtuel::synchroniser()
    {
        // The server answers a sync once it has handled the requests before it, and surFinCoeur
        // then sets attendu back to -1. The lock is held while the number is stored, so the answer
        // cannot be handled too early.
        attendu = pw_core_sync (coeur, PW_ID_CORE, 0);
        // Waiting releases the lock so the callbacks can run. The loop rechecks after each
        // wake-up, since a signal may be for something else; a failed sync, being negative, ends
        // it at once, and so does a lost server.
        while (attendu >= 0 && ! perdu)
            pw_thread_loop_wait (boucle);
    }

    // Sous le verrou de la boucle.
    void MicroVirtuel::deconnecter()
    {
        // Goes from what depends on the connection to the connection itself: streams, then
        // metadata and registry, then the core. Each pointer is tested and cleared, so a second
        // call, or one after a half-finished connecter, does no harm.
        if (capture != nullptr)
            pw_stream_destroy (capture);
        if (source != nullptr)
            pw_stream_destroy (source);
        if (retour != nullptr)
            pw_stream_destroy (retour);
        capture = source = retour = nullptr;
        if (metadonnees != nullptr)
        {
            spa_hook_remove (&ecouteMetadonnees);
            pw_proxy_destroy (reinterpret_cast<pw_proxy*> (metadonnees));
            metadonnees = nullptr;
        }
        if (registre != nullptr)
        {
            spa_hook_remove (&ecouteRegistre);
            pw_proxy_destroy (reinterpret_cast<pw_proxy*> (registre));
            registre = nullptr;
        }
        if (coeur != nullptr)
        {
            spa_hook_remove (&ecouteCoeur);
            pw_core_disconnect (coeur);
            coeur = nullptr;
        }
        // Ids mean something only within one connection. A restarted server hands out its own, so
        // old entries could be mistaken for new nodes.
        noeuds.clear();
        liens.clear();
        microParDefaut = {};
        // This memory belonged to the capture stream just destroyed.
        position = nullptr;
        ecoute = false;
        sourceEcoutee = retourJoue = false;
    }

    // Sous le verrou de la boucle.
    void MicroVirtuel::creerFlux()
    {
        // The process number keeps two running instances in separate groups. The node group makes
        // PipeWire schedule these streams under the same driver, so they share one cycle.
        const auto groupe = "ondrise-micro-" + juce::String ((int) getpid());
        // Même groupe de liaison : le gestionnaire de session ne relie jamais la capture à notre
        // propre source, même quand elle devient le micro par défaut.
        auto* proprietesCapture = pw_properties_new (PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                     PW_KEY_MEDIA_ROLE, "Communication", PW_KEY_NODE_NAME, "ondrise-micro-entree",
                                                     PW_KEY_NODE_DESCRIPTION, "Ondrise (micro capté)",
                                                     PW_KEY_NODE_GROUP, groupe.toRawUTF8(), PW_KEY_NODE_LINK_GROUP, groupe.toRawUTF8(),
                                                     nullptr);
        // Without a target the session manager links the capture to the default microphone and may
        // move it when the default changes.
        if (entree.isNotEmpty())
            pw_properties_set (proprietesCapture, PW_KEY_TARGET_OBJECT, entree.toRawUTF8());
        auto* proprietesSource = pw_properties_new (PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CLASS, "Audio/Source",
                                                    PW_KEY_NODE_NAME, nom.toRawUTF8(), PW_KEY_NODE_DESCRIPTION, nom.toRawUTF8(),
                                                    PW_KEY_MEDIA_NAME, "Voix d'Ondrise",
                                                    PW_KEY_NODE_GROUP, groupe.toRawUTF8(), PW_KEY_NODE_LINK_GROUP, groupe.toRawUTF8(),
                                                    nullptr);
        // pw_stream_new takes over the properties, even when it fails, so they are not freed here.
        capture = pw_stream_new (coeur, "ondrise-micro entree", proprietesCapture);
        source = pw_stream_new (coeur, "ondrise-micro source", proprietesSource);
        if (sortieEcoute.has_value())
        {
            // Le retour joue ce que la source publie, du même cycle : même groupe, déclenché comme elle.
            auto* proprietesRetour = pw_properties_new (PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                                        PW_KEY_MEDIA_ROLE, "Communication", PW_KEY_NODE_NAME, "ondrise-micro-ecoute",
                                                        PW_KEY_NODE_DESCRIPTION, "Ondrise (écoute)", PW_KEY_MEDIA_NAME, "Voix d'Ondrise",
                                                        PW_KEY_NODE_GROUP, groupe.toRawUTF8(), PW_KEY_NODE_LINK_GROUP, groupe.toRawUTF8(),
                                                        nullptr);
            if (sortieEcoute->isNotEmpty())
                pw_properties_set (proprietesRetour, PW_KEY_TARGET_OBJECT, sortieEcoute->toRawUTF8());
            retour = pw_stream_new (coeur, "ondrise-micro ecoute", proprietesRetour);
        }
        // The streams that were created are left for deconnecter, which surveiller calls once it
        // sees perdu.
        if (capture == nullptr || source == nullptr || (sortieEcoute.has_value() && retour == nullptr))
        {
            perdu = true;
            return;
        }
        // Listeners are added before the streams connect, so the first state changes and the clock
        // area are not missed.
        pw_stream_add_listener (capture, &ecouteCapture, &evenementsCapture, this);
        pw_stream_add_listener (source, &ecouteSource, &evenementsSource, this);
        if (retour != nullptr)
            pw_stream_add_listener (retour, &ecouteRetour, &evenementsRetour, this);

        spa_audio_info_raw format {};
        // Planar floats: each channel has its own plane, which is why remplir and copier work on
        // datas[c] one channel at a time. Only one rate and one channel count are offered, so any
        // conversion is done by PipeWire outside these callbacks.
        format.format = SPA_AUDIO_FORMAT_F32P;
        format.rate = (std::uint32_t) ouverture.sampleRate;
        format.channels = (std::uint32_t) ouverture.canaux;
        if (ouverture.canaux == 1)
            format.position[0] = SPA_AUDIO_CHANNEL_MONO;
        else
        {
            format.position[0] = SPA_AUDIO_CHANNEL_FL;
            format.position[1] = SPA_AUDIO_CHANNEL_FR;
        }

        std::uint8_t octets[1024];
        spa_pod_builder b {};
        spa_pod_builder_init (&b, octets, sizeof (octets));
        const spa_pod* parametres[] = { spa_format_audio_raw_build (&b, SPA_PARAM_EnumFormat, &format) };

        // La capture reste éteinte tant que personne n'écoute la source.
        pw_stream_connect (capture, PW_DIRECTION_INPUT, PW_ID_ANY,
                           (pw_stream_flags) (PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS
                                              | PW_STREAM_FLAG_INACTIVE),
                           parametres, 1);
        // The source does not connect itself, since other programs link to it. The trigger flag
        // means it runs when traiterCycle asks for it, after its buffer has been filled.
        pw_stream_connect (source, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                           (pw_stream_flags) (PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS | PW_STREAM_FLAG_TRIGGER),
                           parametres, 1);
        if (retour != nullptr)
            pw_stream_connect (retour, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                               (pw_stream_flags) (PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS
                                                  | PW_STREAM_FLAG_TRIGGER),
                               parametres, 1);
    }

    // Sous le verrou de la boucle.
    juce::String MicroVirtuel::nomDuMicroRelie() const
    {
        if (capture == nullptr)
            return {};
        // The id is invalid until the server has created the node, and no link can match it then.
        const auto noeudCapture = pw_stream_get_node_id (capture);
        // A stereo capture usually has one link per channel, and the first found is enough. If the
        // node at the other end is not known, its id serves as the name, so the microphone still
        // counts as connected.
        for (const auto& [id, l] : liens)
            if (l.entree == noeudCapture && noeudCapture != SPA_ID_INVALID)
            {
                const auto n = noeuds.find (l.sortie);
                return n != noeuds.end() ? n->second.nom : juce::String (l.sortie);
            }
        return {};
    }

    void MicroVirtuel::surveiller (const std::function<void (const juce::String&)>& journal)
    {
        const auto maintenant = juce::Time::getMillisecondCounter();
        if (perdu)
        {
            // Zero means that the loss has not been announced yet. The first attempt follows at
            // once: a loss seen at 10000 ms is tried immediately, then again from 12000 ms.
            // Success sets it back to 0 for the next loss.
            if (prochainEssai == 0)
            {
                journal ("PipeWire perdu : la source « Ondrise » reviendra avec lui (nouvel essai toutes les 2 s)"_u);
                // Forgotten so that the microphone is announced again once the server is back.
                microRelie = false;
            }
            if (maintenant < prochainEssai)
                return;
            pw_thread_loop_lock (boucle);
            deconnecter();
            const auto revenu = connecter();
            if (revenu)
                creerFlux();
            // connecter clears perdu and creerFlux may set it again, so both are checked. Setting
            // it once more after the cleanup keeps the next calls on this path.
            if (! revenu || perdu)
            {
                deconnecter();
                perdu = true;
            }
            pw_thread_loop_unlock (boucle);
            prochainEssai = maintenant + delaiReconnexionMs;
            if (perdu)
                return;
            traitement.reprendre();
            prochainEssai = 0;
            journal ("PipeWire revenu : source « Ondrise » publiée de nouveau"_u);
        }

        pw_thread_loop_lock (boucle);
        const auto micro = nomDuMicroRelie();
        pw_thread_loop_unlock (boucle);

        // Only a change between connected and not connected is reported. When the link disappears
        // micro is empty, so the message uses the name kept in dernierMicro from the last
        // connection.
        if (micro.isNotEmpty() != microRelie)
        {
            microRelie = micro.isNotEmpty();
            if (microRelie)
                journal ("micro branché : « "_u + micro + " »"_u);
            else
                journal ("micro perdu (« "_u + dernierMicro + " ») : la source « Ondrise » reste là, le son reprendra à son retour"_u);
            if (microRelie)
                dernierMicro = micro;
        }

        // Le quantum que le graphe donne vraiment, vu au premier cycle puis à chaque changement.
        const auto q = traitement.dernierQuantum();
        if (q > 0 && q != quantumAnnonce)
        {
            quantumAnnonce = q;
            journal ("quantum de PipeWire : "_u + texteQuantum (q, ouverture.sampleRate) + " (la latence n'en dépend pas)");
        }

        const auto d = traitement.nombreDecrochages();
        // At most one message a second. The count is a running total, so dropouts that occur in
        // between are not lost: with 3 announced and 5 reached 400 ms later, the 5 appears once
        // the second is over.
        if (d != decrochagesAnnonces && maintenant >= prochainDecrochage)
        {
            decrochagesAnnonces = d;
            prochainDecrochage = maintenant + 1000;
            journal ("décrochages : "_u + juce::String ((juce::int64) d) + " depuis le départ"_u);
        }
    }

    namespace
    {
        // One decimal, with a decimal comma: 1024 samples at 48000 Hz give "21,3 ms". The 1000.0
        // comes first so the whole calculation is in floating point.
        juce::String millisecondes (int echantillons, double sampleRate)
        {
            return juce::String (1000.0 * echantillons / sampleRate, 1).replace (".", ",") + " ms";
        }
    }

    // La source et le micro capté sont écrits au même cycle du graphe : seul ce que le traitement
    // retient sépare la voix du micro, quel que soit le quantum.
    juce::String texteLatence (const Traitement& traitement, double sampleRate)
    {
        auto detail = juce::String (traitement.latenceMoteur()) + " du traitement";
        if (traitement.limiteur())
            detail << ", " << Limiteur::latence() << " du limiteur";
        return juce::String (traitement.latence()) + " échantillons ajoutés au chemin du micro ("_u + detail + "), "
               + millisecondes (traitement.latence(), sampleRate) + " à "_u + juce::String ((int) sampleRate) + " Hz";
    }

    juce::String texteQuantum (int quantum, double sampleRate)
    {
        return juce::String (quantum) + " échantillons, "_u + millisecondes (quantum, sampleRate);
    }

    // --- Rappels de PipeWire ---

    void MicroVirtuel::surInfoCoeur (void* moi, const pw_core_info* info)
    {
        auto& m = *static_cast<MicroVirtuel*> (moi);
        // A missing or unreadable rate reads as 0 and is ignored, which keeps the previous value,
        // 48000 at the start.
        if (const auto frequence = lire (info->props, "default.clock.rate").getIntValue(); frequence > 0)
            m.frequenceGraphe = frequence;
    }

    void MicroVirtuel::surFinCoeur (void* moi, std::uint32_t id, int seq)
    {
        auto& m = *static_cast<MicroVirtuel*> (moi);
        // The number is compared so that the answer to an earlier sync does not end the current
        // wait.
        if (id == PW_ID_CORE && seq == m.attendu)
        {
            m.attendu = -1;
            pw_thread_loop_signal (m.boucle, false);
        }
    }

    void MicroVirtuel::surErreurCoeur (void* moi, std::uint32_t id, int, int res, const char*)
    {
        auto& m = *static_cast<MicroVirtuel*> (moi);
        // Le serveur parti (EPIPE) : tout est à refaire, par surveiller.
        if (id == PW_ID_CORE && res == -EPIPE)
        {
            m.perdu = true;
            pw_thread_loop_signal (m.boucle, false);
        }
    }

    void MicroVirtuel::surObjet (void* moi, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t, const spa_dict* props)
    {
        auto& m = *static_cast<MicroVirtuel*> (moi);
        // Called for the objects that already exist when the registry is opened, then for each new
        // one. Nodes are used to choose and name microphones, links to know which one feeds the
        // capture.
        if (std::strcmp (type, PW_TYPE_INTERFACE_Node) == 0)
            m.noeuds[id] = { lire (props, PW_KEY_NODE_NAME), lire (props, PW_KEY_NODE_DESCRIPTION), lire (props, PW_KEY_MEDIA_CLASS),
                             lire (props, PW_KEY_AUDIO_CHANNELS).getIntValue() };
        else if (std::strcmp (type, PW_TYPE_INTERFACE_Link) == 0)
            m.liens[id] = { (std::uint32_t) lire (props, PW_KEY_LINK_OUTPUT_NODE).getLargeIntValue(),
                            (std::uint32_t) lire (props, PW_KEY_LINK_INPUT_NODE).getLargeIntValue() };
        else if (std::strcmp (type, PW_TYPE_INTERFACE_Metadata) == 0 && lire (props, PW_KEY_METADATA_NAME) == "default"
                 && m.metadonnees == nullptr)
        {
            m.metadonnees = static_cast<pw_metadata*> (pw_registry_bind (m.registre, id, type, PW_VERSION_METADATA, 0));
            if (m.metadonnees != nullptr)
                pw_metadata_add_listener (m.metadonnees, &m.ecouteMetadonnees, &m.evenementsMetadonnees, moi);
        }
    }

    void MicroVirtuel::surRetrait (void* moi, std::uint32_t id)
    {
        auto& m = *static_cast<MicroVirtuel*> (moi);
        // The server gives only the id, not the type. Ids are unique across types, so erasing from
        // both maps removes at most the right entry.
        m.noeuds.erase (id);
        m.liens.erase (id);
    }

    int MicroVirtuel::surMetadonnee (void* moi, std::uint32_t sujet, const char* cle, const char*, const char* valeur)
    {
        auto& m = *static_cast<MicroVirtuel*> (moi);
        // A null key means that all the subject's properties were cleared, and a null value that
        // this one was removed; both empty the default. Otherwise the value is JSON and its name
        // field is kept: {"name":"mic1"} gives mic1, and text that does not parse gives an empty
        // name.
        if (sujet == PW_ID_CORE && (cle == nullptr || std::strcmp (cle, "default.audio.source") == 0))
            m.microParDefaut = valeur != nullptr ? juce::JSON::parse (juce::String::fromUTF8 (valeur))["name"].toString() : juce::String();
        return 0;
    }

    void MicroVirtuel::surEtatSource (void* moi, pw_stream_state, pw_stream_state etat, const char*)
    {
        auto& m = *static_cast<MicroVirtuel*> (moi);
        // Streaming means that the source is linked and running; paused or unconnected counts as
        // nobody listening.
        m.sourceEcoutee = etat == PW_STREAM_STATE_STREAMING;
        m.suivreEcoute();
    }

    void MicroVirtuel::surEtatEcoute (void* moi, pw_stream_state, pw_stream_state etat, const char*)
    {
        auto& m = *static_cast<MicroVirtuel*> (moi);
        m.retourJoue = etat == PW_STREAM_STATE_STREAMING;
        m.suivreEcoute();
    }

    // Sous le verrou de la boucle.
    void MicroVirtuel::suivreEcoute()
    {
        // Either listener is enough: if the last program leaves the source while the playback
        // stream still runs, the result stays true and the capture is not touched.
        const auto ecoutee = sourceEcoutee || retourJoue;
        if (ecoutee == ecoute || capture == nullptr)
            return;
        ecoute = ecoutee;
        // Done before the capture wakes up, so the first cycle does not start from what the
        // processing held before the pause.
        if (ecoutee)
            traitement.reprendre();
        pw_stream_set_active (capture, ecoutee);
    }

    void MicroVirtuel::surZoneCapture (void* moi, std::uint32_t id, void* zone, std::uint32_t taille)
    {
        auto& m = *static_cast<MicroVirtuel*> (moi);
        // PipeWire passes null when it takes the area back, and the pointer must then be dropped
        // before the next cycle reads it. An area too small for the structure is treated as
        // absent.
        if (id == SPA_IO_Position)
            m.position = zone != nullptr && taille >= sizeof (spa_io_position) ? static_cast<spa_io_position*> (zone) : nullptr;
    }

    // Fil temps réel de PipeWire : rien n'y alloue, n'y attend ni n'y écrit au journal.
    void MicroVirtuel::traiterCycle (void* moi)
    {
        auto& m = *static_cast<MicroVirtuel*> (moi);
        timespec debut {}, fin {};
        // Counts the processor time of this thread, not elapsed time, so being interrupted by
        // other threads does not inflate the figure given to noterTravail.
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &debut);
        const auto* position = m.position.load (std::memory_order_acquire);
        // A duration of 0 means unknown, and remplir then relies on what the microphone delivered.
        const auto duree = position != nullptr ? position->clock.duration : 0;
        if (position != nullptr)
            m.traitement.suivreHorloge (position->clock.id, position->clock.position, duree);

        auto* entrant = pw_stream_dequeue_buffer (m.capture);
        auto* sortant = pw_stream_dequeue_buffer (m.source);
        auto* joue = m.retour != nullptr ? pw_stream_dequeue_buffer (m.retour) : nullptr;
        // The processing runs at most once per cycle, because it carries state from one block to
        // the next; a second run would advance it twice. A dropout is counted only if someone is
        // listening and neither output has a buffer.
        if (sortant != nullptr)
            m.remplir (entrant, *sortant->buffer, duree);
        else if (m.ecoute && joue == nullptr)
            m.traitement.compterDecrochage();
        if (joue != nullptr)
        {
            // Le retour joue ce que la source publie ; sans tampon de la source à ce cycle, il est
            // rempli lui-même, la voix d'un casque ne dépendant pas d'un auditeur.
            if (sortant != nullptr)
                copier (*sortant->buffer, *joue->buffer);
            else
                m.remplir (entrant, *joue->buffer, duree);
        }

        // Each buffer taken is given back, even one that was not filled, or the stream would soon
        // have none left. The outputs are queued before the triggers below, so the streams find
        // their data when they run.
        if (entrant != nullptr)
            pw_stream_queue_buffer (m.capture, entrant);
        if (sortant != nullptr)
            pw_stream_queue_buffer (m.source, sortant);
        if (joue != nullptr)
            pw_stream_queue_buffer (m.retour, joue);
        pw_stream_trigger_process (m.source);
        if (m.retour != nullptr)
            pw_stream_trigger_process (m.retour);
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &fin);
        m.traitement.noterTravail ((std::uint64_t) (SPA_TIMESPEC_TO_NSEC (&fin) - SPA_TIMESPEC_TO_NSEC (&debut)));
    }

    // Le cycle dure le quantum que PipeWire donne (duree) ; sans lui, ce que le micro apporte. Un
    // micro qui n'apporte rien, ou moins, donne du silence : la source ne sort jamais un vieux tampon.
    void MicroVirtuel::remplir (const pw_buffer* entrant, spa_buffer& sortie, std::uint64_t duree) noexcept
    {
        // Takes at most two channels and stops at the first unusable one, so the valid pointers
        // are contiguous from index 0 and canauxEntree counts them.
        const float* entrees[2] {};
        int canauxEntree = 0;
        auto nEntree = std::numeric_limits<std::uint32_t>::max();
        if (entrant != nullptr)
            for (std::uint32_t c = 0; c < std::min<std::uint32_t> (entrant->buffer->n_datas, 2); ++c)
            {
                const auto& d = entrant->buffer->datas[c];
                // The size is compared with the space left after the offset instead of adding the
                // two, which could overflow 32 bits.
                if (d.data == nullptr || d.chunk->offset > d.maxsize || d.chunk->size > d.maxsize - d.chunk->offset)
                    break;
                entrees[canauxEntree++] = SPA_PTROFF (d.data, d.chunk->offset, const float);
                // The shortest channel sets the length: planes of 1024 and 800 bytes give 200
                // samples, readable in both.
                nEntree = std::min (nEntree, d.chunk->size / (std::uint32_t) sizeof (float));
            }
        // Without this, the starting maximum would pass for a real length and be used below as a
        // full block.
        if (canauxEntree == 0)
            nEntree = 0;

        const auto canaux = traitement.canaux();
        float* sorties[2] {};
        // The block may exceed neither what the processing was prepared for nor the smallest
        // output plane. A missing plane or a null pointer clears complet, and nothing is then
        // processed.
        auto capacite = (std::uint32_t) traitement.blocMax();
        auto complet = (int) sortie.n_datas >= canaux;
        for (int c = 0; c < canaux && complet; ++c)
        {
            sorties[c] = static_cast<float*> (sortie.datas[c].data);
            complet = sorties[c] != nullptr;
            capacite = std::min (capacite, sortie.datas[c].maxsize / (std::uint32_t) sizeof (float));
        }
        // With a duration of 256 and only 200 samples from the microphone, n is 256 and traiter
        // receives both numbers, 200 to read and 256 to write. A duration beyond the capacity is
        // not used: the length is then what the microphone brought, cut to the capacity.
        const auto n = duree > 0 && duree <= capacite ? (std::uint32_t) duree : std::min (nEntree, capacite);

        if (complet && n > 0)
            traitement.traiter (entrees, canauxEntree, (int) std::min (nEntree, n), sorties, (int) n);
        // Each plane is described, even when nothing was processed, because a reused buffer still
        // carries the sizes of its previous cycle. A size of 0 tells PipeWire that there is
        // nothing to play.
        for (std::uint32_t c = 0; c < sortie.n_datas; ++c)
        {
            sortie.datas[c].chunk->offset = 0;
            sortie.datas[c].chunk->size = complet ? n * (std::uint32_t) sizeof (float) : 0;
            sortie.datas[c].chunk->stride = (std::int32_t) sizeof (float);
        }
    }

    void MicroVirtuel::copier (const spa_buffer& depuis, spa_buffer& vers) noexcept
    {
        for (std::uint32_t c = 0; c < vers.n_datas; ++c)
        {
            auto& d = vers.datas[c];
            // When the destination has more planes than the source, the last one is repeated: a
            // mono voice goes to both sides of a stereo output.
            const auto* s = depuis.n_datas > 0 ? &depuis.datas[std::min (c, depuis.n_datas - 1)] : nullptr;
            const auto present = d.data != nullptr && s != nullptr && s->data != nullptr;
            // Limited to the destination's room. Reading starts at the beginning of the plane
            // because remplir has set the offset to 0.
            const auto taille = present ? std::min (s->chunk->size, d.maxsize) : 0;
            if (present)
                std::memcpy (d.data, s->data, taille);
            d.chunk->offset = 0;
            d.chunk->size = taille;
            d.chunk->stride = (std::int32_t) sizeof (float);
        }
    }
}
