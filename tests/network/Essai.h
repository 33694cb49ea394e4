#pragma once

#include "network/Json.h"
#include "network/Trame.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

// Outils des tests du réseau. Le port de base d'essai est fixé avant le premier usage,
// loin de 47860 et propre à chaque processus (CTest lance les tests en parallèle).
namespace essai
{
    int port (int decalage);

    // setenv, ou _putenv_s sous Windows.
    bool definirVariable (const char* nom, const char* valeur);

    // Fait tourner le fil des messages jusqu'à ce que la condition tienne, au plus delaiMs.
    bool attendre (const std::function<bool()>& condition, int delaiMs = 5000);

    juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> membres);

    // Un pair qui parle octet par octet, pour jouer un membre ou un chef malveillant ou muet.
    class PairBrut
    {
    public:
        bool connecter (int port);
        bool ecouter (int port);
        bool accepter (int delaiMs);

        bool ecrireOctets (const void* octets, size_t taille);
        bool ecrireMessage (const juce::var& message);

        // Lit une trame entière (false à la fin du délai ou à la coupure).
        bool lireMessage (juce::var& message, int delaiMs);
        // Vrai quand le pair d'en face a fermé dans le délai.
        bool fermeParLautre (int delaiMs);

    private:
        bool lireExactement (void* destination, size_t taille, int delaiMs);

        juce::StreamingSocket ecoute;
        std::unique_ptr<juce::StreamingSocket> socket;
    };
}
