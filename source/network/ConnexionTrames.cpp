#include "ConnexionTrames.h"

#include "network/Compte.h"

#if JUCE_WINDOWS
 #include <winsock2.h>
#else
 #include <cerrno>
 #include <poll.h>
 #include <sys/socket.h>
#endif

namespace brimela::reseau
{
    namespace
    {
        constexpr int attentePretMs = 100;
        constexpr int delaiEcritureMs = 1000;
        constexpr int delaiArretLecteurMs = 4000;
        constexpr size_t morceauLecture = 65536;

       #if JUCE_WINDOWS
        bool ecrireBorne (int poignee, const char* octets, size_t taille, int delaiMs)
        {
            const auto fin = juce::Time::getMillisecondCounter() + (juce::uint32) delaiMs;
            while (taille > 0)
            {
                const auto maintenant = juce::Time::getMillisecondCounter();
                if (maintenant >= fin)
                    return false;
                WSAPOLLFD attente { (SOCKET) poignee, POLLOUT, 0 };
                if (WSAPoll (&attente, 1, (int) (fin - maintenant)) <= 0
                    || (attente.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                    return false;
                const auto n = ::send ((SOCKET) poignee, octets, (int) juce::jmin (taille, morceauLecture), 0);
                if (n <= 0)
                    return false;
                octets += n;
                taille -= (size_t) n;
            }
            return true;
        }
       #else
        // Sans SIGPIPE (un pair parti ne doit pas tuer l'hôte) et sans bloquer au-delà du délai.
        bool ecrireBorne (int poignee, const char* octets, size_t taille, int delaiMs)
        {
           #if JUCE_MAC
            constexpr int drapeaux = MSG_DONTWAIT;
            const int un = 1;
            ::setsockopt (poignee, SOL_SOCKET, SO_NOSIGPIPE, &un, sizeof (un));
           #else
            constexpr int drapeaux = MSG_DONTWAIT | MSG_NOSIGNAL;
           #endif
            const auto fin = juce::Time::getMillisecondCounter() + (juce::uint32) delaiMs;
            while (taille > 0)
            {
                const auto maintenant = juce::Time::getMillisecondCounter();
                if (maintenant >= fin)
                    return false;

                pollfd attente { poignee, POLLOUT, 0 };
                const auto pret = ::poll (&attente, 1, (int) (fin - maintenant));
                if (pret < 0 && errno == EINTR)
                    continue;
                if (pret <= 0 || (attente.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                    return false;

                const auto n = ::send (poignee, octets, taille, drapeaux);
                if (n < 0)
                {
                    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                        continue;
                    return false;
                }
                octets += n;
                taille -= (size_t) n;
            }
            return true;
        }
       #endif
    }

    class ConnexionTrames::Garde
    {
    public:
        explicit Garde (ConnexionTrames& c) : connexion (c) {}

        template <typename Action>
        void siSure (Action&& action)
        {
            const juce::ScopedLock verrou (section);
            if (sure)
                action (connexion);
        }

        void rendreSure (bool s)
        {
            const juce::ScopedLock verrou (section);
            sure = s;
        }

    private:
        juce::CriticalSection section;
        ConnexionTrames& connexion;
        bool sure = false;
    };

    class ConnexionTrames::Lecteur : public juce::Thread
    {
    public:
        explicit Lecteur (ConnexionTrames& c) : juce::Thread ("Trames Brimela"), connexion (c) {}
        void run() override { connexion.lire(); }

    private:
        ConnexionTrames& connexion;
    };

    ConnexionTrames::ConnexionTrames (bool surFilMessages, juce::uint32 m, juce::uint32 t)
        : rappelsSurFilMessages (surFilMessages),
          magie (m),
          tailleMax (t),
          garde (std::make_shared<Garde> (*this)),
          lecteur (std::make_unique<Lecteur> (*this))
    {
    }

    ConnexionTrames::~ConnexionTrames()
    {
        disconnect (false);
        lecteur.reset();
    }

    bool ConnexionTrames::connectToSocket (const juce::String& hote, int port, int delaiMs)
    {
        disconnect();

        auto nouveau = std::make_unique<juce::StreamingSocket>();
        if (! nouveau->connect (hote, port, delaiMs))
            return false;

        // Sur la boucle locale, un port source égal au port visé : le socket s'est connecté à lui-même.
        // Un chef d'un autre compte n'entend rien de nous, pas même « bonjour ».
        if (nouveau->getBoundPort() == port || pairDUnAutreCompte (nouveau->getRawSocketHandle()))
            return false;

        initialiserAvecSocket (std::move (nouveau));
        return true;
    }

    void ConnexionTrames::initialiserAvecSocket (std::unique_ptr<juce::StreamingSocket> nouveau)
    {
        {
            const std::lock_guard<std::mutex> verrou (verrouSocket);
            socket = std::move (nouveau);
        }
        garde->rendreSure (true);
        lecteurActif = true;
        signalerEtat (true);
        lecteur->startThread();
    }

    void ConnexionTrames::disconnect (bool notifier)
    {
        lecteur->signalThreadShouldExit();
        couper();
        lecteur->stopThread (delaiArretLecteurMs);

        {
            const std::lock_guard<std::mutex> verrou (verrouSocket);
            socket.reset();
        }

        if (notifier)
            signalerEtat (false);

        etatAnnonce = false;
        garde->rendreSure (false);
    }

    bool ConnexionTrames::isConnected() const
    {
        const std::lock_guard<std::mutex> verrou (verrouSocket);
        return socket != nullptr && socket->isConnected() && lecteurActif;
    }

    bool ConnexionTrames::sendMessage (const juce::MemoryBlock& charge)
    {
        const auto trame = encoderTrame (charge, magie);

        const std::lock_guard<std::mutex> verrou (verrouSocket);
        if (socket == nullptr || ! socket->isConnected())
            return false;

        if (ecrireBorne (socket->getRawSocketHandle(), static_cast<const char*> (trame.getData()), trame.getSize(), delaiEcritureMs))
            return true;

        // Le pair ne lit plus : la lecture verra la coupure et l'annoncera.
        socket->close();
        return false;
    }

    void ConnexionTrames::couper()
    {
        const std::lock_guard<std::mutex> verrou (verrouSocket);
        if (socket != nullptr)
            socket->close();
    }

    bool ConnexionTrames::lireExactement (void* destination, size_t taille)
    {
        auto* octets = static_cast<char*> (destination);
        while (taille > 0)
        {
            if (lecteur->threadShouldExit())
                return false;

            const auto voulus = juce::jmin (taille, morceauLecture);
            const auto lus = socket->read (octets, (int) voulus, true);
            if (lus <= 0)
                return false;

            octets += lus;
            taille -= (size_t) lus;
        }
        return true;
    }

    void ConnexionTrames::lire()
    {
        while (! lecteur->threadShouldExit())
        {
            const auto pret = socket->waitUntilReady (true, attentePretMs);
            if (pret < 0)
                break;
            if (pret == 0)
                continue;

            juce::MemoryBlock charge;
            if (! lireTrame ([this] (void* destination, size_t taille) { return lireExactement (destination, taille); }, magie, charge, tailleMax))
                break;
            if (charge.isEmpty())
                continue;

            livrer (std::move (charge));
        }

        lecteurActif = false;
        if (! lecteur->threadShouldExit())
        {
            couper();
            signalerEtat (false);
        }
    }

    void ConnexionTrames::signalerEtat (bool etabli)
    {
        if (etatAnnonce.exchange (etabli) == etabli)
            return;

        const auto rappel = [etabli] (ConnexionTrames& c)
        {
            if (etabli)
                c.connectionMade();
            else
                c.connectionLost();
        };

        if (rappelsSurFilMessages)
            juce::MessageManager::callAsync ([g = garde, rappel] { g->siSure (rappel); });
        else
            garde->siSure (rappel);
    }

    void ConnexionTrames::livrer (juce::MemoryBlock charge)
    {
        if (! rappelsSurFilMessages)
        {
            garde->siSure ([&charge] (ConnexionTrames& c) { c.messageReceived (charge); });
            return;
        }

        auto traitee = std::make_shared<juce::WaitableEvent>();
        const auto postee = juce::MessageManager::callAsync ([g = garde, traitee, charge = std::move (charge)]
        {
            g->siSure ([&charge] (ConnexionTrames& c) { c.messageReceived (charge); });
            traitee->signal();
        });
        while (postee && ! lecteur->threadShouldExit() && ! traitee->wait (attentePretMs))
        {
        }
    }
}
