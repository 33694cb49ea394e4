/*
 * Keeps one link to the chef alive from a background thread and carries messages both ways. While
 * unlinked, run() tries the ports in turn, sends a greeting with the full state, then polls the
 * parameters and sends them only when their text has changed. Incoming frames go from Connexion to
 * traiterMessage(), which calls the std::function members. The mutex guards the connection pointer
 * and the track name; dernierEnvoi belongs to the thread alone. The callbacks and logiciel are
 * read without the lock, so they must be set before the thread starts.
 */
#include "Membre.h"

#include "network/Json.h"
#include "network/Messages.h"
#include "network/Ports.h"
#include "network/Trame.h"

#include <cmath>
#include <limits>

namespace brimela::reseau
{
    namespace
    {
        constexpr int delaiConnexionMs = 250;
        constexpr int intervalleSondageMs = 250;
        constexpr int pauseApresEchecMs = 2000;
        constexpr int delaiArretMs = 3000;

        // Un double hors de la plage des float ne se convertit pas sans comportement indéfini.
        float versFloat (double d)
        {
            // 1e300 and infinity become the largest float, minus infinity the lowest. NaN stays
            // NaN, so the setters can receive it.
            return std::isnan (d) ? std::numeric_limits<float>::quiet_NaN()
                                  : (float) juce::jlimit ((double) std::numeric_limits<float>::lowest(),
                                                          (double) std::numeric_limits<float>::max(), d);
        }
    }

    class Membre::Connexion : public ConnexionTrames
    {
    public:
        Connexion (Membre& m, bool surFilMessages) : ConnexionTrames (surFilMessages, magieTrame), membre (m) {}
        // Must happen here, while the overrides below still exist; false asks for no loss
        // notification during destruction.
        ~Connexion() override { disconnect (false); }

        // Nothing to do: essayerPorts() raises the flag itself as soon as the connection succeeds.
        void connectionMade() override {}
        void connectionLost() override { membre.connecte = false; }
        void messageReceived (const juce::MemoryBlock& charge) override
        {
            membre.traiterMessage (lireJson (charge.getData(), charge.getSize()));
        }

    private:
        Membre& membre;
    };

    Membre::Membre (juce::String p, juce::String r, juce::String v)
        : juce::Thread ("Reseau Brimela"),
          plugin (std::move (p)),
          role (std::move (r)),
          version (std::move (v)),
          id (juce::Uuid().toString())
    {
    }

    Membre::~Membre()
    {
        // notify() wakes the thread from its pause, which can last 2 s, so that it sees the exit
        // request at once. The connection is released only after the thread has stopped using it.
        signalThreadShouldExit();
        notify();
        stopThread (delaiArretMs);

        const std::lock_guard<std::mutex> garde (verrou);
        connexion.reset();
    }

    void Membre::run()
    {
        while (! threadShouldExit())
        {
            verifierLiaison();
            if (connecte)
            {
                annoncerParametres();
                wait (intervalleSondageMs);
                continue;
            }

            if (essayerPorts())
            {
                // Built before the lock is taken: messageBonjour() locks the same mutex, which is
                // not recursive, and would block forever.
                const auto bonjour = messageBonjour();
                // The greeting already carries the parameters. Remembering their text keeps the
                // next poll from sending the same list again.
                dernierEnvoi = ecrireJson (bonjour.getProperty (messages::parametres, {}));

                const std::lock_guard<std::mutex> garde (verrou);
                if (connexion != nullptr)
                    connexion->sendMessage (chargeTexte (ecrireJson (bonjour)));
            }
            else
            {
                const std::lock_guard<std::mutex> garde (verrou);
                connexion.reset();
            }

            // A fresh link is polled after 250 ms; a failed scan, or a link lost meanwhile, waits
            // 2 s before the ports are tried again.
            wait (connecte ? intervalleSondageMs : pauseApresEchecMs);
        }
    }

    bool Membre::essayerPorts()
    {
        for (int k = 0; k < nombrePorts && ! threadShouldExit(); ++k)
        {
            // Each port gets a new object, destroyed at the end of the turn if it fails.
            // Connecting is done outside the lock, so envoyer() and changerPiste() on other
            // threads do not wait for it.
            auto nouvelle = std::make_unique<Connexion> (*this, rappelsSurFilMessages);
            if (nouvelle->connectToSocket (hoteLocal, portBase() + k, delaiConnexionMs))
            {
                const std::lock_guard<std::mutex> garde (verrou);
                connexion = std::move (nouvelle);
                connecte = true;
                dernierEnvoi.clear();
                return true;
            }
        }
        return false;
    }

    // La perte est annoncée sur le fil des messages ; si elle y arrive avant que ce fil ait noté
    // la connexion, ou si ce fil ne tourne pas, le membre la voit quand même ici.
    void Membre::verifierLiaison()
    {
        // This only lowers the flag; raising it is left to essayerPorts().
        const std::lock_guard<std::mutex> garde (verrou);
        if (connexion == nullptr || ! connexion->isConnected())
            connecte = false;
    }

    void Membre::annoncerParametres()
    {
        if (! obtenirParametres)
            return;

        const auto liste = obtenirParametres();
        const auto texte = ecrireJson (liste);
        if (texte == dernierEnvoi)
            return;

        dernierEnvoi = texte;
        envoyer (messageParametres (liste));
    }

    void Membre::changerPiste (const juce::String& nom)
    {
        {
            // The inner scope frees the mutex before envoyer() takes it again. The name is kept
            // even without a link, and the next greeting will carry it.
            const std::lock_guard<std::mutex> garde (verrou);
            if (nom == piste)
                return;
            piste = nom;
        }
        envoyer (messagePiste (nom));
    }

    void Membre::envoyer (const juce::var& message)
    {
        const auto charge = chargeTexte (ecrireJson (message));

        const std::lock_guard<std::mutex> garde (verrou);
        // Without a link the message is dropped, not queued; the greeting restores the parameters
        // and the track on reconnection.
        if (connexion != nullptr && connecte)
            connexion->sendMessage (charge);
    }

    juce::var Membre::messageBonjour()
    {
        juce::String pisteActuelle;
        {
            const std::lock_guard<std::mutex> garde (verrou);
            pisteActuelle = piste;
        }

        return objet ({ { messages::type, messages::bonjour },
                        { messages::id, id },
                        { messages::plugin, plugin },
                        { messages::role, role },
                        { messages::version, version },
                        { messages::piste, pisteActuelle },
                        { messages::logiciel, logiciel },
                        { messages::parametres, obtenirParametres ? obtenirParametres() : juce::var (juce::Array<juce::var>()) } });
    }

    void Membre::traiterMessage (const juce::var& message)
    {
        const auto type = typeMessage (message);

        // A "regler" stops here even when its setter is not set. Everything else but "bienvenue"
        // goes to surMessage, including a void value when the frame was not readable JSON.
        if (type == messages::regler)
        {
            const auto reglage = lireReglage (message);
            const auto& regler = reglage.brut ? reglerBrut : reglerValeur;
            if (regler)
                regler (reglage.parametre, versFloat (reglage.valeur));
        }
        else if (type != messages::bienvenue && surMessage)
            surMessage (message);
    }
}
