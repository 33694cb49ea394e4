#include "Chef.h"

#include "network/Json.h"
#include "network/Messages.h"
#include "network/Ports.h"

#include <algorithm>

namespace brimela::reseau
{
    class Chef::Client : public ConnexionTrames
    {
    public:
        explicit Client (Chef& c) : ConnexionTrames (true, magieTrame, tailleMaxTrameMembre), chef (c) {}
        ~Client() override { disconnect (false); }

        void connectionMade() override
        {
            sendMessage (chargeTexte (ecrireJson (messageBienvenue())));
        }

        void connectionLost() override { chef.retirer (*this); }

        void messageReceived (const juce::MemoryBlock& charge) override
        {
            chef.traiterMessage (*this, lireJson (charge.getData(), charge.getSize()));
        }

    private:
        Chef& chef;
    };

    Chef::Chef() = default;

    Chef::~Chef()
    {
        jeton.reset();
        surChangement = nullptr;
        stop();
        {
            const std::lock_guard<std::mutex> garde (verrou);
            clients.clear();
        }
        membres.clear();
    }

    bool Chef::ecouter (int port)
    {
        return beginWaitingForSocket (port, hoteLocal);
    }

    size_t Chef::nombreClients()
    {
        const std::lock_guard<std::mutex> garde (verrou);
        return clients.size();
    }

    ConnexionTrames* Chef::createConnectionObject()
    {
        const std::lock_guard<std::mutex> garde (verrou);
        clients.push_back (std::make_unique<Client> (*this));
        return clients.back().get();
    }

    bool Chef::envoyer (Client* client, const juce::var& message)
    {
        if (membres.find (client) == membres.end())
            return false;
        return client->sendMessage (chargeTexte (ecrireJson (message)));
    }

    void Chef::traiterMessage (Client& client, const juce::var& message)
    {
        auto& fiche = membres[&client];
        if (fiche.numero == 0)
            fiche.numero = prochainNumero++;
        fiche.vu = juce::Time::getMillisecondCounter();
        remplirFiche (fiche, message);

        if (surChangement)
            surChangement();
    }

    void Chef::remplirFiche (FicheMembre& fiche, const juce::var& message)
    {
        const auto texte = [&message] (const char* cle) { return message.getProperty (cle, {}).toString(); };
        const auto type = typeMessage (message);

        if (type == messages::bonjour)
        {
            fiche.id = texte (messages::id);
            fiche.plugin = texte (messages::plugin);
            fiche.role = texte (messages::role);
            fiche.version = texte (messages::version);
            fiche.piste = texte (messages::piste);
            fiche.logiciel = texte (messages::logiciel);
            fiche.parametres = bornerParametres (message.getProperty (messages::parametres, {}));
        }
        else if (type == messages::parametres)
            fiche.parametres = bornerParametres (message.getProperty (messages::parametres, {}));
        else if (type == messages::piste)
            fiche.piste = texte (messages::piste);
        else
            fiche.autre = message;
    }

    void Chef::retirer (Client& client)
    {
        membres.erase (&client);

        if (surChangement)
            surChangement();

        // Jamais détruit dans son propre rappel : plus tard, et seulement si le chef vit encore.
        juce::MessageManager::callAsync ([vivant = std::weak_ptr<bool> (jeton), this, cible = &client]
        {
            if (vivant.lock() == nullptr)
                return;

            const std::lock_guard<std::mutex> garde (verrou);
            const auto trouve = std::find_if (clients.begin(), clients.end(), [cible] (const auto& c) { return c.get() == cible; });
            if (trouve != clients.end())
                clients.erase (trouve);
        });
    }
}
