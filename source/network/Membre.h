#pragma once

#include "network/ConnexionTrames.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace brimela::reseau
{
    // Le côté instance du réseau : trouve le chef sur la boucle locale, s'annonce, tient à jour
    // sa liste de paramètres et sa piste, et applique les « regler ». Ne touche jamais à l'audio.
    class Membre : public juce::Thread
    {
    public:
        Membre (juce::String plugin, juce::String role, juce::String version);
        ~Membre() override;

        std::function<juce::var()> obtenirParametres;
        std::function<void (const juce::String&, float)> reglerValeur;
        std::function<void (const juce::String&, float)> reglerBrut;
        std::function<void (const juce::var&)> surMessage;
        juce::String logiciel;

        void changerPiste (const juce::String& nom);
        void envoyer (const juce::var& message);
        juce::var messageBonjour();
        void traiterMessage (const juce::var& message);

        const juce::String& identifiant() const noexcept { return id; }
        bool estConnecte() const noexcept { return connecte; }

    private:
        class Connexion;

        void run() override;
        bool essayerPorts();
        void verifierLiaison();
        void annoncerParametres();

        const juce::String plugin, role, version;
        const bool rappelsSurFilMessages = true;
        const juce::String id;
        std::unique_ptr<Connexion> connexion;
        std::mutex verrou;
        juce::String piste;
        juce::String dernierEnvoi;
        std::atomic<bool> connecte { false };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Membre)
    };
}
