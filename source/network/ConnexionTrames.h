#pragma once

#include "network/Trame.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace brimela::reseau
{
    // La liaison par trames du réseau, à l'interface de juce::InterprocessConnection (côté socket).
    // Elle lit elle-même les trames pour refuser une longueur déraisonnable au lieu de l'allouer,
    // coupe la liaison sur une magie fausse, et n'écrit jamais plus d'une seconde (pair qui ne lit plus).
    // Une trame à la fois attend le fil des messages : la suivante n'est lue qu'une fois celle-ci
    // traitée, si bien qu'un pair qui inonde attend sur son socket au lieu d'emplir la file.
    // Une classe dérivée doit appeler disconnect() dans son destructeur.
    class ConnexionTrames
    {
    public:
        explicit ConnexionTrames (bool rappelsSurFilMessages = true, juce::uint32 magie = magieTrame,
                                  juce::uint32 tailleMax = tailleMaxTrame);
        virtual ~ConnexionTrames();

        bool connectToSocket (const juce::String& hote, int port, int delaiMs);
        void disconnect (bool notifier = true);
        bool isConnected() const;
        bool sendMessage (const juce::MemoryBlock& charge);

        virtual void connectionMade() = 0;
        virtual void connectionLost() = 0;
        virtual void messageReceived (const juce::MemoryBlock& charge) = 0;

    private:
        friend class ServeurTrames;
        class Lecteur;
        class Garde;

        void initialiserAvecSocket (std::unique_ptr<juce::StreamingSocket> nouveau);
        void lire();
        bool lireExactement (void* destination, size_t taille);
        void signalerEtat (bool etabli);
        void livrer (juce::MemoryBlock charge);
        void couper();

        const bool rappelsSurFilMessages;
        const juce::uint32 magie;
        const juce::uint32 tailleMax;
        std::shared_ptr<Garde> garde;
        std::unique_ptr<Lecteur> lecteur;
        mutable std::mutex verrouSocket;
        std::unique_ptr<juce::StreamingSocket> socket;
        std::atomic<bool> etatAnnonce { false };
        std::atomic<bool> lecteurActif { false };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnexionTrames)
    };
}
