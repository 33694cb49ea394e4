// ondrise-chef : le chef du réseau des instances, pour les personnes et pour les scripts.
#include "Console.h"
#include "Pilote.h"

#include "network/Ports.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <poll.h>
#include <unistd.h>

namespace
{
    const char* const usage = R"(usage : ondrise-chef [--json]
   ou : ondrise-chef serve [--http-port N] [--json]

Le chef du réseau des instances d'Ondrise : écoute sur 127.0.0.1, sur le premier port libre de P à
P+5 (P = 47860, ou la variable d'environnement BRIMELA_PORT_ESSAI), montre les instances
connectées et règle leurs paramètres. Tapez « help » une fois lancé pour la liste des commandes.

Options :
  serve          sert aussi la console web sur http://127.0.0.1:P+10/ (47870 par défaut) ;
                 la fin de l'entrée ne l'arrête pas, Ctrl-C ou SIGTERM l'arrêtent
  --http-port N  le port de la console web (0 : un port libre, annoncé au démarrage)
  --json         une ligne JSON par changement sur la sortie (les erreurs restent sur l'erreur
                 standard) ; la fin de l'entrée n'arrête pas le programme, Ctrl-C ou SIGTERM
                 l'arrêtent
  -h, --help     affiche cette aide et quitte
  --version      affiche la version et quitte

Code de sortie : 0 à l'arrêt demandé, 1 quand aucun port n'est libre, 2 sur une option inconnue.
)";

    // Le port de la console par défaut suit la base des ports du réseau, pour que deux sessions
    // d'essai (BRIMELA_PORT_ESSAI) ne se disputent pas le même.
    constexpr int decalageConsole = 10;

    // Sans verrou, donc permis dans un gestionnaire de signal.
    std::atomic<bool> arretDemande { false };
    static_assert (std::atomic<bool>::is_always_lock_free);

    void surSignal (int) { arretDemande = true; }

    // Le fil des messages, pris par un membre lent ou le départ d'une page, ne retient pas l'arrêt :
    // une seconde après le signal, le programme sort quoi qu'il fasse.
    void garantirArret()
    {
        std::thread ([]
        {
            while (! arretDemande)
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            std::this_thread::sleep_for (std::chrono::milliseconds (900));
            std::_Exit (0);
        }).detach();
    }

    // Lit l'entrée standard ligne à ligne sans bloquer l'arrêt, et remet chaque ligne au fil des messages.
    class LectureEntree : public juce::Thread
    {
    public:
        LectureEntree (std::function<void (juce::String)> ligne, std::function<void()> fin)
            : juce::Thread ("Entree ondrise-chef"), surLigne (std::move (ligne)), surFin (std::move (fin)) {}

        ~LectureEntree() override { stopThread (1000); }

        void run() override
        {
            std::string tampon;
            while (! threadShouldExit())
            {
                pollfd attente { STDIN_FILENO, POLLIN, 0 };
                if (::poll (&attente, 1, 100) <= 0)
                    continue;

                char octets[4096];
                const auto n = ::read (STDIN_FILENO, octets, sizeof (octets));
                if (n <= 0)
                {
                    juce::MessageManager::callAsync (surFin);
                    return;
                }

                tampon.append (octets, (size_t) n);
                for (auto fin = tampon.find ('\n'); fin != std::string::npos; fin = tampon.find ('\n'))
                {
                    const auto ligne = juce::String::fromUTF8 (tampon.data(), (int) fin);
                    tampon.erase (0, fin + 1);
                    juce::MessageManager::callAsync ([rappel = surLigne, ligne] { rappel (ligne); });
                }
            }
        }

    private:
        std::function<void (juce::String)> surLigne;
        std::function<void()> surFin;
    };

    class Veille : public juce::Timer
    {
    public:
        void timerCallback() override
        {
            if (arretDemande)
                juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    };
}

int main (int argc, char** argv)
{
    auto json = false, servir = false;
    auto portHttp = -1;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a == "--json")
            json = true;
        else if (a == "serve" && i == 1)
            servir = true;
        else if (a == "--http-port" && ! servir)
        {
            std::cerr << "ondrise-chef : --http-port va avec serve (ondrise-chef serve --http-port N)\n";
            return 2;
        }
        else if (a == "--http-port" && i + 1 < argc)
        {
            const juce::String n (argv[++i]);
            if (! n.containsOnly ("0123456789") || n.isEmpty() || n.length() > 5 || n.getIntValue() > 65535)
            {
                std::cerr << "ondrise-chef : --http-port attend un port de 0 à 65535, pas « " << n << " »\n";
                return 2;
            }
            portHttp = n.getIntValue();
        }
        else if (a == "--help" || a == "-h")
        {
            std::cout << usage;
            return 0;
        }
        else if (a == "--version")
        {
            std::cout << "ondrise-chef " << ONDRISE_VERSION << "\n";
            return 0;
        }
        else
        {
            std::cerr << "ondrise-chef : option inconnue « " << a << " »\n" << usage;
            return 2;
        }
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::signal (SIGINT, surSignal);
    std::signal (SIGTERM, surSignal);
    garantirArret();
   #ifdef SIGPIPE
    // Une page fermée pendant qu'on lui écrit : l'écriture échoue, le programme continue.
    std::signal (SIGPIPE, SIG_IGN);
   #endif

    brimela::reseau::Chef chef;
    auto port = -1;
    for (int k = 0; k < brimela::reseau::nombrePorts && port < 0; ++k)
        if (chef.ecouter (brimela::reseau::portBase() + k))
            port = brimela::reseau::portBase() + k;

    if (port < 0)
    {
        std::cerr << "ondrise-chef : aucun port libre de " << brimela::reseau::portBase() << " à "
                  << brimela::reseau::portBase() + brimela::reseau::nombrePorts - 1 << " sur 127.0.0.1\n";
        return 1;
    }

    Pilote pilote (chef, json);
    std::unique_ptr<console::Console> web;
    if (servir)
    {
        if (portHttp < 0)
        {
            const auto base = brimela::reseau::portBase();
            portHttp = base + decalageConsole <= 65535 ? base + decalageConsole : base - decalageConsole;
        }
        web = std::make_unique<console::Console> (chef);
        if (! web->demarrer (portHttp))
        {
            std::cerr << "ondrise-chef : le port " << portHttp << " de 127.0.0.1 est pris ; --http-port N pour un autre\n";
            return 1;
        }
        chef.surChangement = [suivre = chef.surChangement, &web] { suivre(); web->suivreChangements(); };
        web->suivreChangements();
    }
    pilote.annoncerEcoute (port);
    if (web != nullptr)
        pilote.annoncerConsole (web->port());

    auto* boucle = juce::MessageManager::getInstance();
    LectureEntree lecture ([&pilote, boucle] (juce::String ligne) { if (! pilote.executer (ligne)) boucle->stopDispatchLoop(); },
                           [json, servir, boucle] { if (! json && ! servir) boucle->stopDispatchLoop(); });
    lecture.startThread();

    Veille veille;
    veille.startTimer (100);
    boucle->runDispatchLoop();

    chef.surChangement = nullptr;
    web.reset();
    return 0;
}
