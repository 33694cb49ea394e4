#pragma once

#include "Traitement.h"

#include <pipewire/pipewire.h>
#include <pipewire/extensions/metadata.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>

namespace micro
{
    // « 2096 échantillons ajoutés au chemin du micro (2048 du traitement, 48 du limiteur), 43,7 ms à 48000 Hz »
    juce::String texteLatence (const Traitement& traitement, double sampleRate);
    // « 256 échantillons, 5,3 ms »
    juce::String texteQuantum (int quantum, double sampleRate);
    juce::String texteCanaux (int canaux);

    // La source « Ondrise » dans PipeWire : un flux de capture relié au micro, et un flux de sortie
    // de classe Audio/Source que les autres programmes voient comme un micro. Les deux sont du même
    // groupe : à chaque cycle, la capture traite son quantum et déclenche la source, sans tampon
    // intermédiaire. La capture ne tourne que quand quelqu'un écoute. Avec --ecoute, un troisième flux
    // du même groupe, de lecture, joue la même voix dans une sortie.
    class MicroVirtuel
    {
    public:
        // Le plus long quantum que PipeWire donne (default.clock.quantum-limit) : le traitement est
        // préparé pour lui.
        static constexpr int quantumMax = 8192;

        // ecouteVoulue : la sortie où jouer aussi la voix (vide : celle par défaut), ou rien.
        MicroVirtuel (Traitement& traitementVoulu, juce::String entreeVoulue, juce::String nomVoulu,
                      std::optional<juce::String> ecouteVoulue);
        ~MicroVirtuel();

        struct Ouverture
        {
            int canaux = 2;
            double sampleRate = 48000.0;
            juce::String micro;   // vide : aucun micro pour l'instant
        };

        // Se connecte, trouve le micro, prépare le traitement et publie la source. Une erreur
        // (PipeWire absent, micro inconnu) est levée avant que rien ne soit publié.
        Ouverture ouvrir (const std::function<void (int canaux, double sampleRate)>& preparer);

        // Fil des messages, régulièrement : écrit au journal ce qui a changé (micro perdu ou
        // revenu, PipeWire perdu ou revenu, décrochages) et se reconnecte à un PipeWire relancé.
        void surveiller (const std::function<void (const juce::String&)>& journal);

    private:
        struct Noeud
        {
            juce::String nom, description, classe;
            int canaux = 0;
        };
        struct Lien
        {
            std::uint32_t sortie = 0, entree = 0;
        };

        bool connecter();
        void deconnecter();
        void synchroniser();
        void creerFlux();
        juce::String nomDuMicroRelie() const;

        // Rappels de PipeWire, sur le fil de sa boucle (sauf traiterCycle, sur son fil temps réel).
        static void surInfoCoeur (void*, const pw_core_info*);
        static void surFinCoeur (void*, std::uint32_t, int);
        static void surErreurCoeur (void*, std::uint32_t, int, int, const char*);
        static void surObjet (void*, std::uint32_t, std::uint32_t, const char*, std::uint32_t, const spa_dict*);
        static void surRetrait (void*, std::uint32_t);
        static int surMetadonnee (void*, std::uint32_t, const char*, const char*, const char*);
        static void surEtatSource (void*, pw_stream_state, pw_stream_state, const char*);
        static void surEtatEcoute (void*, pw_stream_state, pw_stream_state, const char*);
        void suivreEcoute();
        static void surZoneCapture (void*, std::uint32_t, void*, std::uint32_t);
        static void traiterCycle (void*);
        void remplir (const pw_buffer* entrant, spa_buffer& sortie, std::uint64_t duree) noexcept;
        static void copier (const spa_buffer& depuis, spa_buffer& vers) noexcept;

        Traitement& traitement;
        const juce::String entree, nom;
        const std::optional<juce::String> sortieEcoute;

        pw_thread_loop* boucle = nullptr;
        pw_context* contexte = nullptr;
        pw_core* coeur = nullptr;
        pw_registry* registre = nullptr;
        pw_metadata* metadonnees = nullptr;
        pw_stream* capture = nullptr;
        pw_stream* source = nullptr;
        pw_stream* retour = nullptr;
        spa_hook ecouteCoeur {}, ecouteRegistre {}, ecouteMetadonnees {}, ecouteCapture {}, ecouteSource {}, ecouteRetour {};
        pw_core_events evenementsCoeur {};
        pw_registry_events evenementsRegistre {};
        pw_metadata_events evenementsMetadonnees {};
        pw_stream_events evenementsCapture {}, evenementsSource {}, evenementsRetour {};

        // Sous le verrou de la boucle de PipeWire.
        std::map<std::uint32_t, Noeud> noeuds;
        std::map<std::uint32_t, Lien> liens;
        juce::String microParDefaut;
        double frequenceGraphe = 48000.0;
        int attendu = -1;
        // La source écoutée, le retour (--ecoute) joué : la capture tourne pour l'un ou l'autre.
        bool sourceEcoutee = false, retourJoue = false;
        // Lu aussi par le fil temps réel.
        std::atomic<bool> ecoute { false };

        Ouverture ouverture;
        std::atomic<spa_io_position*> position { nullptr };
        std::atomic<bool> perdu { false };

        // Fil des messages seulement.
        bool microRelie = false;
        juce::String dernierMicro;
        int quantumAnnonce = 0;
        std::uint64_t decrochagesAnnonces = 0;
        juce::uint32 prochainEssai = 0, prochainDecrochage = 0;
    };
}
