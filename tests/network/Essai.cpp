#include "Essai.h"

#include "network/Messages.h"

#include "commun/Attente.h"
#include "network/Ports.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
    // Sous la plage des ports éphémères (32768+), loin de 47860 et des tests des autres dossiers.
    constexpr int baseEssai = 21000;
    constexpr int plagesEssai = 1000;

    // Les numéros de processus de Windows sont des multiples de 4, et Wine les reprend au-dessous de
    // quelques milliers : modulo 1000, deux tests lancés ensemble pouvaient tomber sur les mêmes ports
    // (250 plages seulement). Divisés par 4, ils restent distincts tant qu'ils sont sous 4000.
   #ifdef _WIN32
    constexpr int pasDesProcessus = 4;
   #else
    constexpr int pasDesProcessus = 1;
   #endif

    const bool portEssaiFixe = []
    {
        const auto plage = (int) (::getpid() / pasDesProcessus % plagesEssai);
        const auto base = baseEssai + plage * brimela::reseau::nombrePorts;
        return essai::definirVariable (brimela::reseau::variablePortEssai, std::to_string (base).c_str());
    }();
}

namespace essai
{
    bool definirVariable (const char* nom, const char* valeur)
    {
       #ifdef _WIN32
        return ::_putenv_s (nom, valeur) == 0;
       #else
        return ::setenv (nom, valeur, 1) == 0;
       #endif
    }

    int port (int decalage)
    {
        return brimela::reseau::portBase() + decalage;
    }

    bool attendre (const std::function<bool()>& condition, int delaiMs)
    {
        return attendreCondition (condition, delaiMs);
    }

    juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> membres)
    {
        return brimela::reseau::objet (membres);
    }

    bool PairBrut::connecter (int p)
    {
        socket = std::make_unique<juce::StreamingSocket>();
        return socket->connect ("127.0.0.1", p, 1000);
    }

    bool PairBrut::ecouter (int p)
    {
        return ecoute.createListener (p, "127.0.0.1");
    }

    bool PairBrut::accepter (int delaiMs)
    {
        if (! attendre ([this] { return ecoute.waitUntilReady (true, 0) == 1; }, delaiMs))
            return false;
        socket.reset (ecoute.waitForNextConnection());
        return socket != nullptr;
    }

    bool PairBrut::ecrireOctets (const void* octets, size_t taille)
    {
        return socket != nullptr && socket->write (octets, (int) taille) == (int) taille;
    }

    bool PairBrut::ecrireMessage (const juce::var& message)
    {
        const auto trame = brimela::reseau::encoderTrame (brimela::reseau::chargeTexte (brimela::reseau::ecrireJson (message)));
        return ecrireOctets (trame.getData(), trame.getSize());
    }

    // Le fil des messages tourne pendant l'attente : les rappels du chef ou du membre y passent.
    bool PairBrut::lireExactement (void* destination, size_t taille, int delaiMs)
    {
        auto* o = static_cast<char*> (destination);
        const auto fin = juce::Time::getMillisecondCounter() + (juce::uint32) delaiMs;
        while (taille > 0)
        {
            if (socket == nullptr || juce::Time::getMillisecondCounter() >= fin)
                return false;

            const auto pret = socket->waitUntilReady (true, 0);
            if (pret < 0)
                return false;
            if (pret == 0)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
                continue;
            }

            const auto n = socket->read (o, (int) taille, false);
            if (n <= 0)
                return false;
            o += n;
            taille -= (size_t) n;
        }
        return true;
    }

    bool PairBrut::lireMessage (juce::var& message, int delaiMs)
    {
        char entete[brimela::reseau::tailleEntete];
        if (! lireExactement (entete, sizeof (entete), delaiMs))
            return false;
        const auto e = brimela::reseau::lireEntete (entete);
        juce::MemoryBlock charge (e.longueur);
        if (! lireExactement (charge.getData(), e.longueur, delaiMs))
            return false;
        message = brimela::reseau::lireJson (charge.getData(), charge.getSize());
        return true;
    }

    // Ce que l'autre a écrit sans être lu est vidé par morceaux : octet par octet, sous Wine (un
    // aller-retour à wineserver par appel), quelques Kio prennent des secondes sur une machine chargée.
    bool PairBrut::fermeParLautre (int delaiMs)
    {
        char morceau[4096];
        const auto fin = juce::Time::getMillisecondCounter() + (juce::uint32) delaiMs;
        while (juce::Time::getMillisecondCounter() < fin)
        {
            const auto pret = socket->waitUntilReady (true, 0);
            if (pret < 0)
                return true;
            if (pret == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            if (pret == 1 && socket->read (morceau, (int) sizeof (morceau), false) <= 0)
                return true;
        }
        return false;
    }
}
