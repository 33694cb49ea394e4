/*
 * Listens on a socket from its own thread and hands accepted clients to connections supplied by
 * the derived class. Starting again first stops the previous listening. The thread uses the socket
 * without a lock, so stop() must end it before the socket is destroyed.
 */
#include "ServeurTrames.h"

#include "network/Compte.h"

namespace brimela::reseau
{
    namespace
    {
        constexpr int attentePretMs = 100;
        constexpr int delaiArretMs = 4000;
    }

    ServeurTrames::ServeurTrames() : juce::Thread ("Ecoute Brimela") {}

    ServeurTrames::~ServeurTrames()
    {
        // Too late for a derived class, whose createConnectionObject() is already gone: it must
        // call stop() in its own destructor.
        stop();
    }

    bool ServeurTrames::beginWaitingForSocket (int port, const juce::String& adresse)
    {
        stop();

        socket = std::make_unique<juce::StreamingSocket>();
        if (socket->createListener (port, adresse))
        {
            startThread();
            return true;
        }

        socket.reset();
        return false;
    }

    void ServeurTrames::stop()
    {
        signalThreadShouldExit();
        if (socket != nullptr)
            socket->close();
        stopThread (delaiArretMs);
        socket.reset();
    }

    int ServeurTrames::getBoundPort() const noexcept
    {
        return socket == nullptr ? -1 : socket->getBoundPort();
    }

    void ServeurTrames::run()
    {
        while (! threadShouldExit())
        {
            // The 100 ms limit lets the loop check the exit request even when nobody connects.
            const auto pret = socket->waitUntilReady (true, attentePretMs);
            if (pret < 0)
                break;
            if (pret == 0)
                continue;

            // Un membre d'un autre compte est fermé aussitôt accepté, sans un mot.
            std::unique_ptr<juce::StreamingSocket> client (socket->waitForNextConnection());
            // If no connection object is supplied, the unique_ptr closes the client at the end of
            // the turn.
            if (client != nullptr && ! pairDUnAutreCompte (client->getRawSocketHandle()))
                if (auto* connexion = createConnectionObject())
                    connexion->initialiserAvecSocket (std::move (client));
        }
    }
}
