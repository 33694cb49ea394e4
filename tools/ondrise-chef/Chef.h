#pragma once

#include "network/ServeurTrames.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace brimela::reseau
{
    // Le côté écoute du réseau : accueille les membres, tient une fiche par membre et prévient
    // son propriétaire après chaque changement. Le plug-in n'en crée jamais.
    class Chef : public ServeurTrames
    {
    public:
        class Client;

        struct FicheMembre
        {
            int numero = 0;
            juce::String id, plugin, role, version, piste, logiciel;
            juce::var parametres, autre;
            juce::uint32 vu = 0;
        };

        Chef();
        ~Chef() override;

        // Écoute sur la boucle locale seulement.
        bool ecouter (int port);

        std::function<void()> surChangement;

        const std::map<Client*, FicheMembre>& fiches() const noexcept { return membres; }
        size_t nombreClients();

        // Fil des messages : envoie un message au membre de ce client s'il est encore là.
        bool envoyer (Client* client, const juce::var& message);

        void traiterMessage (Client& client, const juce::var& message);
        // Ce qu'un message reçu change à la fiche de son membre (tout message est accepté).
        static void remplirFiche (FicheMembre& fiche, const juce::var& message);
        void retirer (Client& client);

    protected:
        ConnexionTrames* createConnectionObject() override;

    private:
        int prochainNumero = 1;
        std::mutex verrou;
        std::vector<std::unique_ptr<Client>> clients;
        std::shared_ptr<bool> jeton = std::make_shared<bool> (true);
        std::map<Client*, FicheMembre> membres;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Chef)
    };
}
