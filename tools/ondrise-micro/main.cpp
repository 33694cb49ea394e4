// ondrise-micro : un micro virtuel pour PipeWire, la voix du micro passée dans OndriseProcessor.
#include "Erreur.h"
#include "LigneDeCommande.h"
#include "Memoire.h"
#include "MicroVirtuel.h"
#include "Options.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>

namespace
{
    volatile std::sig_atomic_t arretDemande = 0;

    void surSignal (int) { arretDemande = 1; }

    void journal (const juce::String& ligne)
    {
        std::cout << ligne << std::endl;
    }

    // Le fil des messages, tous les quarts de seconde : ce que PipeWire a changé, la mémoire des
    // réglages (une fois par seconde), l'arrêt demandé.
    class Veille : public juce::Timer
    {
    public:
        Veille (micro::MicroVirtuel& microVoulu, micro::Memoire* memoireVoulue, OndriseProcessor& processeurVoulu)
            : micro (microVoulu), memoire (memoireVoulue), processeur (processeurVoulu) {}

        void timerCallback() override
        {
            micro.surveiller (journal);
            if (memoire != nullptr && ++tours % 4 == 0)
                retenir();
            if (arretDemande != 0)
                juce::MessageManager::getInstance()->stopDispatchLoop();
        }

        void retenir()
        {
            try
            {
                memoire->retenir (processeur);
                ecritureRefusee = false;
            }
            catch (const reglages::Erreur& e)
            {
                if (! ecritureRefusee)
                    journal (e.message);
                ecritureRefusee = true;
            }
        }

    private:
        micro::MicroVirtuel& micro;
        micro::Memoire* memoire;
        OndriseProcessor& processeur;
        int tours = 0;
        bool ecritureRefusee = false;
    };
}

int main (int argc, char** argv)
{
    using namespace micro;

    const auto args = reglages::lireArguments (argc, argv);
    if (reglages::repondreAideOuVersion (args, texteAide(), texteVersion()))
        return 0;

    juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        const auto options = lireOptions (args);

        // Isolé à la construction : le membre du réseau n'est lancé qu'une fois dit qui il est.
        OndriseProcessor processeur;
        Memoire memoire;
        if (! options.sansMemoire)
            memoire.relire (processeur);
        reglages::appliquerVoix (processeur, options.voix);

        pw_init (nullptr, nullptr);
        Traitement traitement (processeur);
        MicroVirtuel micro (traitement, options.entree);
        const auto ouverture = micro.ouvrir ([&traitement] (int canaux, double sampleRate) { traitement.preparer (canaux, sampleRate, MicroVirtuel::quantumMax); });

        journal (juce::String::fromUTF8 ("source « Ondrise » publiée : ") + texteCanaux (ouverture.canaux) + ", "
                 + juce::String ((int) ouverture.sampleRate) + " Hz, micro capté « "
                 + (ouverture.micro.isNotEmpty() ? ouverture.micro : juce::String::fromUTF8 ("aucun pour l'instant")) + juce::String::fromUTF8 (" »"));
        journal ("latence : " + texteLatence (traitement.latenceMoteur(), ouverture.quantum, ouverture.sampleRate));

        Veille veille (micro, options.sansMemoire ? nullptr : &memoire, processeur);
        if (! options.sansMemoire)
            veille.retenir();

        auto& membre = processeur.membreReseau();
        membre.logiciel = juce::String::fromUTF8 ("ondrise-micro (micro virtuel PipeWire)");
        membre.startThread (juce::Thread::Priority::low);

        std::signal (SIGINT, surSignal);
        std::signal (SIGTERM, surSignal);
        veille.startTimer (250);
        juce::MessageManager::getInstance()->runDispatchLoop();
        veille.stopTimer();

        if (! options.sansMemoire)
            veille.retenir();
        journal (juce::String::fromUTF8 ("arrêt : ") + juce::String ((juce::int64) traitement.nombreCycles()) + " cycles, "
                 + juce::String ((juce::int64) traitement.nombreDecrochages()) + juce::String::fromUTF8 (" décrochages, processeur par cycle : 99,9 % sous ")
                 + juce::String ((juce::int64) (traitement.travailSous (0.999) / 1000)) + juce::String::fromUTF8 (" µs, max ")
                 + juce::String ((juce::int64) (traitement.travailMax() / 1000)) + juce::String::fromUTF8 (" µs"));
        return 0;
    }
    catch (const reglages::Erreur& e)
    {
        std::cerr << "ondrise-micro : " << e.message << std::endl;
        return 1;
    }
}
