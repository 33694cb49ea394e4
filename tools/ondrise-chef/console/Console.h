#pragma once

#include "Diffusion.h"

#include "Chef.h"

#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib { class Server; struct Request; struct Response; }

namespace console
{
    // La console web : une page servie sur 127.0.0.1, les instances poussées en direct, les réglages
    // de la page changés en « regler ». Le serveur HTTP a ses propres fils ; il ne touche au chef
    // qu'en postant sur le fil des messages, et le chef ne l'attend jamais (voir Diffusion).
    class Console
    {
    public:
        static constexpr size_t maxAbonnes = 64;
        static constexpr size_t capaciteFile = 256;

        explicit Console (brimela::reseau::Chef& chef);
        ~Console();

        // Écoute sur 127.0.0.1:port (0 : un port libre choisi par le système) ; faux si le port est pris.
        bool demarrer (int port);
        int port() const noexcept { return portHttp; }

        // Fil des messages, après chaque changement du chef : pousse ce qui a changé aux pages.
        void suivreChangements();

        Diffusion& diffusion() noexcept { return flux; }

    private:
        void repondreEvenements (httplib::Response& res);
        void repondreRegler (const httplib::Request& req, httplib::Response& res);
        void repondrePersonnage (const httplib::Request& req, httplib::Response& res);
        // Poste les messages, dans l'ordre, vers l'instance de ce numéro si elle est encore là.
        void envoyer (int numero, std::vector<juce::var> messages);

        brimela::reseau::Chef& chef;
        std::unique_ptr<httplib::Server> serveur;
        std::thread fil;
        int portHttp = 0;
        Diffusion flux { capaciteFile, maxAbonnes };
        const std::string table, couleurs;

        // Les paramètres de chaque instance, lus par les fils HTTP pour valider une demande.
        std::mutex verrou;
        std::map<int, juce::StringArray> connues;

        // Fil des messages seulement.
        std::map<int, std::string> publiees;
        std::shared_ptr<bool> jeton = std::make_shared<bool> (true);
    };
}
