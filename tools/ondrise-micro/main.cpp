// ondrise-micro : un micro virtuel pour PipeWire, la voix du micro passée dans OndriseProcessor.
#include "Erreur.h"
#include "Instance.h"
#include "LigneDeCommande.h"
#include "Memoire.h"
#include "MicroVirtuel.h"
#include "Options.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>

namespace
{
    // volatile sig_atomic_t is a type a signal handler may write. The handler does nothing else;
    // Veille polls the flag on the message thread.
    volatile std::sig_atomic_t arretDemande = 0;

    void surSignal (int) { arretDemande = 1; }

    void journal (const juce::String& ligne)
    {
        // endl flushes each line, so a log read through a pipe gets it at once.
        std::cout << ligne << std::endl;
    }

    // Le fil des messages, tous les quarts de seconde : ce que PipeWire a changé, la mémoire des
    // réglages (une fois par seconde), l'arrêt demandé.
    class Veille : public juce::Timer
    {
    public:
        // A null memoireVoulue turns saving off. The references are kept, so the objects behind
        // them must outlive the timer; main declares them first.
        Veille (micro::MicroVirtuel& microVoulu, micro::Memoire* memoireVoulue, OndriseProcessor& processeurVoulu, bool porteVoulue)
            : micro (microVoulu), memoire (memoireVoulue), processeur (processeurVoulu), porte (porteVoulue) {}

        void timerCallback() override
        {
            micro.surveiller (journal);
            if (memoire != nullptr && ++tours % 4 == 0)
                retenir();
            if (arretDemande != 0)
                juce::MessageManager::getInstance()->stopDispatchLoop();
        }

        // Needs a non-null memoire, which both callers check. A failed save does not stop the
        // microphone: the first failure is logged, the following ones stay silent, and a success
        // rearms the message. A minute of refused writes gives one line, not sixty.
        void retenir()
        {
            try
            {
                memoire->retenir (processeur, porte);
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
        const bool porte;
        int tours = 0;
        bool ecritureRefusee = false;
    };
}

int main (int argc, char** argv)
{
    using namespace micro;

    const auto args = reglages::lireArguments (argc, argv);
    // Answered before JUCE starts and before the name is claimed, so --help works while another
    // microphone runs.
    if (reglages::repondreAideOuVersion (args, texteAide(), texteVersion()))
        return 0;

    // Declared outside the try so that JUCE outlives every object built inside it, the timer
    // included.
    juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        const auto options = lireOptions (args);

        // Claimed before the remembered settings are read or PipeWire is opened. As the first
        // object of the block it is destroyed last.
        const Instance seul (options.nom);

        // Isolé à la construction : le membre du réseau n'est lancé qu'une fois dit qui il est.
        OndriseProcessor processeur;
        Memoire memoire (options.nom);
        Memoire::Relu relu;
        if (! options.sansMemoire)
            relu = memoire.relire (processeur);
        if (relu.avis.isNotEmpty())
            journal (relu.avis);
        // Comes after relire so that the command line wins over the remembered settings.
        reglages::appliquerVoix (processeur, options.voix);
        // An explicit --porte off gives false even if the remembered gate was on; without the
        // option, relu.porte decides.
        const auto porte = options.porte.value_or (relu.porte);

        // Has to precede any other PipeWire call.
        pw_init (nullptr, nullptr);
        Traitement traitement (processeur);
        traitement.reglerSuite (porte, options.limiteur);
        MicroVirtuel micro (traitement, options.entree, options.nom, options.ecoute);
        // The channel count and rate come from ouvrir, so preparer runs through this callback.
        // quantumMax sizes the buffers for the largest cycle. reglerSuite has already been called,
        // as preparer requires.
        const auto ouverture = micro.ouvrir ([&traitement] (int canaux, double sampleRate) { traitement.preparer (canaux, sampleRate, MicroVirtuel::quantumMax); });

        journal (juce::String::fromUTF8 ("source « ") + options.nom + juce::String::fromUTF8 (" » publiée : ") + texteCanaux (ouverture.canaux) + ", "
                 + juce::String ((int) ouverture.sampleRate) + " Hz, micro capté « "
                 + (ouverture.micro.isNotEmpty() ? ouverture.micro : juce::String::fromUTF8 ("aucun pour l'instant")) + juce::String::fromUTF8 (" »"));
        journal ("latence : " + texteLatence (traitement, ouverture.sampleRate));
        journal (juce::String::fromUTF8 (porte ? "porte : ouverte sur la voix, fermée (−40 dB) dans les silences"
                                               : "porte : éteinte (--porte on pour fermer la voix dans les silences)")
                 + juce::String::fromUTF8 (traitement.limiteur() ? " ; limiteur : crête vraie sous −1 dBFS" : " ; limiteur : éteint"));
        // With a latency of 2096 samples at 48,000 Hz, 1000 × 2096 / 48,000 is shown as 43,7 ms.
        if (options.ecoute.has_value())
            journal (juce::String::fromUTF8 ("écoute : la voix transformée aussi dans « ")
                     + (options.ecoute->isNotEmpty() ? *options.ecoute : juce::String::fromUTF8 ("la sortie par défaut"))
                     + juce::String::fromUTF8 (" », ") + juce::String (traitement.latence()) + juce::String::fromUTF8 (" échantillons (")
                     + juce::String (1000.0 * traitement.latence() / ouverture.sampleRate, 1).replace (".", ",")
                     + juce::String::fromUTF8 (" ms) après le micro, plus la latence de la sortie"));

        // The null pointer carries both conditions to the timer. The direct calls to retenir
        // repeat the same test because it dereferences the pointer.
        Veille veille (micro, options.sansMemoire || ! memoire.ecriturePermise() ? nullptr : &memoire, processeur, porte);
        if (! options.sansMemoire && memoire.ecriturePermise())
            veille.retenir();

        auto& membre = processeur.membreReseau();
        // Filled in before startThread, so the network thread finds its description complete from
        // the start.
        membre.logiciel = juce::String::fromUTF8 ("ondrise-micro (micro virtuel PipeWire")
                          + (options.nom != "Ondrise" ? juce::String::fromUTF8 (" « ") + options.nom + juce::String::fromUTF8 (" »") : juce::String()) + ")";
        membre.startThread (juce::Thread::Priority::low);

        std::signal (SIGINT, surSignal);
        std::signal (SIGTERM, surSignal);
        veille.startTimer (250);
        // Blocks until timerCallback sees the flag and stops the loop, at most about a quarter of
        // a second after the signal.
        juce::MessageManager::getInstance()->runDispatchLoop();
        veille.stopTimer();

        // Catches what changed since the last one-second save.
        if (! options.sansMemoire && memoire.ecriturePermise())
            veille.retenir();
        // Times are kept in nanoseconds; the integer division by 1000 drops the remainder, so
        // 75,900 ns prints as 75 µs.
        journal (juce::String::fromUTF8 ("arrêt : ") + juce::String ((juce::int64) traitement.nombreCycles()) + " cycles, "
                 + juce::String ((juce::int64) traitement.nombreDecrochages()) + juce::String::fromUTF8 (" décrochages, processeur par cycle : 99,9 % sous ")
                 + juce::String ((juce::int64) (traitement.travailSous (0.999) / 1000)) + juce::String::fromUTF8 (" µs, max ")
                 + juce::String ((juce::int64) (traitement.travailMax() / 1000)) + juce::String::fromUTF8 (" µs"));
        return 0;
    }
    catch (const reglages::Erreur& e)
    {
        // The objects of the try block are already destroyed here. The message goes to standard
        // error, apart from the journal on standard output.
        std::cerr << "ondrise-micro : " << e.message << std::endl;
        return 1;
    }
}
