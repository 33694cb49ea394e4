#include "Vst3.h"
#include "commun/CompteurAllocations.h"
#include "commun/CompteurVerrous.h"
#include "shell/OndriseProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

// Ce que font les validateurs de plug-ins au plus strict, à travers le module VST3 hébergé et sur le
// processeur lui-même : blocs de 0, 1, 7, 4096 échantillons et au hasard, fréquences de 8 à 384 kHz
// et au-delà, préparations et libérations à la chaîne, traitement avant toute préparation, passage
// mono ↔ stéréo, et tout cela pendant que d'autres fils sauvent et rechargent l'état, règlent les
// paramètres au hasard, et que la fenêtre s'ouvre et se ferme.
namespace
{
    constexpr int blocMax = 4096;
    constexpr double nonNombre = std::numeric_limits<double>::quiet_NaN();
    constexpr double infini = std::numeric_limits<double>::infinity();

    int latenceAttendue (double sampleRate)
    {
        if (! OndriseProcessor::frequencePriseEnCharge (sampleRate))
            return 0;
        // La trame garde sa durée : son nombre d'échantillons double avec la fréquence.
        return sampleRate <= 51200.0 ? 2048 : sampleRate <= 102400.0 ? 4096 : sampleRate <= 204800.0 ? 8192 : 16384;
    }

    // Les tailles d'un validateur : 0, 1, 7, 4096, puis au hasard (0 compris).
    class Tailles
    {
    public:
        explicit Tailles (unsigned graine) : hasard (graine) {}

        int suivante()
        {
            constexpr int fixes[] = { 0, 1, 7, blocMax };
            return rang < 4 ? fixes[rang++] : (int) (hasard() % (blocMax + 1));
        }

    private:
        std::mt19937 hasard;
        int rang = 0;
    };

    juce::AudioBuffer<float> bruit (int canaux, int longueur, unsigned graine)
    {
        juce::AudioBuffer<float> b (canaux, longueur);
        juce::Random hasard ((juce::int64) graine);
        for (int c = 0; c < canaux; ++c)
            for (int i = 0; i < longueur; ++i)
                b.setSample (c, i, hasard.nextFloat() - 0.5f);
        return b;
    }

    bool toutFini (const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (! std::isfinite (b.getSample (c, i)))
                    return false;
        return true;
    }

    juce::AudioBuffer<float> traiterEnBlocs (juce::AudioProcessor& p, const juce::AudioBuffer<float>& entree, Tailles& tailles)
    {
        auto sortie = entree;
        juce::MidiBuffer midi;
        for (int debut = 0; debut < sortie.getNumSamples();)
        {
            const auto n = std::min (tailles.suivante(), sortie.getNumSamples() - debut);
            juce::AudioBuffer<float> bloc (sortie.getArrayOfWritePointers(), sortie.getNumChannels(), debut, n);
            p.processBlock (bloc, midi);
            debut += n;
        }
        return sortie;
    }

    // Effets au repos, la sortie est l'entrée retardée de la latence annoncée, au bit près.
    void verifierRetard (juce::AudioProcessor& p, int canaux, int latence, Tailles& tailles, const char* cas)
    {
        const auto entree = bruit (canaux, latence + 3 * blocMax, 11u);
        const auto sortie = traiterEnBlocs (p, entree, tailles);
        for (int c = 0; c < canaux; ++c)
            for (int i = 0; i < sortie.getNumSamples(); ++i)
                ASSERT_EQ (sortie.getSample (c, i), i >= latence ? entree.getSample (c, i - latence) : 0.0f)
                    << cas << ", canal " << c << ", échantillon " << i;
    }

    juce::AudioProcessor::BusesLayout disposition (const juce::AudioChannelSet& entree, const juce::AudioChannelSet& sortie)
    {
        juce::AudioProcessor::BusesLayout d;
        d.inputBuses.add (entree);
        d.outputBuses.add (sortie);
        return d;
    }
}

TEST (HoteHostile, BornesDeLaFrequence)
{
    struct Cas { double frequence; bool prise; };
    const Cas cas[] = { { 8000.0, true }, { 384000.0, true }, { 44100.0, true }, { 7999.999, false }, { 384000.001, false },
                        { 0.0, false }, { -48000.0, false }, { nonNombre, false }, { infini, false }, { -infini, false }, { 1.0e12, false } };
    OndriseProcessor p;
    for (const auto& c : cas)
    {
        p.prepareToPlay (c.frequence, 512);
        EXPECT_EQ (p.frequenceRefusee(), ! c.prise) << c.frequence;
        EXPECT_EQ (p.getLatencySamples(), latenceAttendue (c.frequence)) << c.frequence;
    }
}

// Une fréquence refusée après une acceptée : latence remise à 0, le son passe intact ; puis une
// acceptée de nouveau : le moteur repart d'une préparation neuve.
TEST (HoteHostile, FrequencesEtBlocsDUnValidateur)
{
    auto instance = chargerVst3();
    ASSERT_NE (instance, nullptr);
    Tailles tailles (1);
    const double frequences[] = { 8000.0, 384000.0, 7999.0, 44100.0, 384001.0, 51201.0, 0.0, 11025.0, -48000.0,
                                  96000.0, nonNombre, 22050.0, infini, 1.0e12, 48000.0 };
    for (const auto f : frequences)
    {
        instance->releaseResources();
        instance->prepareToPlay (f, blocMax);
        const auto latence = latenceAttendue (f);
        ASSERT_TRUE (attendreLHote ([&] { return instance->getLatencySamples() == latence; }))
            << f << " Hz : latence " << instance->getLatencySamples();
        verifierRetard (*instance, 2, latence, tailles, juce::String (f).toRawUTF8());
    }
}

TEST (HoteHostile, TraiterAvantToutePreparation)
{
    const auto entree = bruit (2, blocMax, 3u);
    juce::MidiBuffer midi;

    OndriseProcessor local;
    auto sortie = entree;
    local.processBlock (sortie, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blocMax; ++i)
            ASSERT_EQ (sortie.getSample (c, i), entree.getSample (c, i)) << c << " " << i;

    auto instance = chargerVst3();
    ASSERT_NE (instance, nullptr);
    sortie = entree;
    instance->processBlock (sortie, midi);
    EXPECT_TRUE (toutFini (sortie));
}

TEST (HoteHostile, PreparationsEtLiberationsALaChaine)
{
    auto instance = chargerVst3();
    ASSERT_NE (instance, nullptr);
    Tailles tailles (2);
    const double frequences[] = { 44100.0, 96000.0, 8000.0, 384000.0 };
    juce::MidiBuffer midi;
    for (int cycle = 0; cycle < 24; ++cycle)
    {
        instance->prepareToPlay (frequences[cycle % 4], blocMax);
        auto tampon = bruit (2, blocMax, (unsigned) cycle);
        juce::AudioBuffer<float> bloc (tampon.getArrayOfWritePointers(), 2, 0, tailles.suivante());
        instance->processBlock (bloc, midi);
        ASSERT_TRUE (toutFini (tampon)) << cycle;
        if (cycle % 3 != 0)
            instance->releaseResources();
    }
    instance->releaseResources();
    instance->prepareToPlay (48000.0, blocMax);
    ASSERT_TRUE (attendreLHote ([&] { return instance->getLatencySamples() == 2048; }));
    verifierRetard (*instance, 2, 2048, tailles, "après les cycles");
}

TEST (HoteHostile, MonoPuisStereo)
{
    auto instance = chargerVst3();
    ASSERT_NE (instance, nullptr);
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
    EXPECT_FALSE (instance->checkBusesLayoutSupported (disposition (mono, stereo)));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (disposition (stereo, mono)));

    Tailles tailles (3);
    for (const auto& ensemble : { mono, stereo, mono, stereo })
    {
        instance->releaseResources();
        ASSERT_TRUE (instance->setBusesLayout (disposition (ensemble, ensemble)));
        instance->prepareToPlay (48000.0, blocMax);
        ASSERT_TRUE (attendreLHote ([&] { return instance->getLatencySamples() == 2048; }));
        verifierRetard (*instance, ensemble.size(), 2048, tailles, ensemble.getDescription().toRawUTF8());
    }
}

namespace
{
    struct Bilan
    {
        int blocs = 0, fenetres = 0, sauvegardes = 0, reglages = 0;
        size_t allocations = 0, verrous = 0;
        bool fini = true;
    };

    // Le fil audio enchaîne préparations (fréquences et dispositions changeantes), blocs hostiles et
    // remises à zéro, compteurs actifs pendant processBlock et reset seulement ; deux fils sauvent et rechargent l'état et
    // règlent tous les paramètres au hasard ; le fil des messages ouvre et ferme la fenêtre.
    Bilan assaut (juce::AudioProcessor& p)
    {
        Bilan bilan;
        std::atomic<bool> fin { false };
        std::atomic<int> sauvegardes { 0 }, reglages { 0 }, termines { 0 };

        std::thread audio ([&]
        {
            Tailles tailles (4);
            const double frequences[] = { 44100.0, 8000.0, 96000.0, 384000.0, 1.0e7, 48000.0 };
            auto tampon = bruit (2, blocMax, 4u);
            juce::MidiBuffer midi;
            for (int tour = 0; tour < 12; ++tour)
            {
                p.releaseResources();
                const auto ensemble = tour % 3 == 2 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
                p.setBusesLayout (disposition (ensemble, ensemble));
                p.prepareToPlay (frequences[tour % 6], blocMax);
                for (int b = 0; b < 24; ++b)
                {
                    juce::AudioBuffer<float> bloc (tampon.getArrayOfWritePointers(), ensemble.size(), 0, tailles.suivante());
                    {
                        const CompteurAllocations allocations;
                        const CompteurVerrous verrous;
                        if (b % 7 == 6)
                            p.reset();   // arrêt ou saut de l'hôte
                        p.processBlock (bloc, midi);
                        bilan.allocations += allocations.nombre();
                        bilan.verrous += verrous.nombre();
                    }
                    bilan.fini = bilan.fini && toutFini (bloc);
                    // Le bruit repart de la sortie, bornée : le signal reste vivant sans diverger.
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < bloc.getNumSamples(); ++i)
                            tampon.setSample (c, i, std::tanh (tampon.getSample (c, i)) * 0.5f + 0.01f * (float) ((i * 7919 + b) % 13 - 6));
                    ++bilan.blocs;
                }
            }
            fin = true;
        });

        std::thread etat ([&]
        {
            while (! fin.load())
            {
                juce::MemoryBlock m;
                p.getStateInformation (m);
                p.setStateInformation (m.getData(), (int) m.getSize());
                ++sauvegardes;
            }
            ++termines;
        });

        std::thread parametres ([&]
        {
            std::mt19937 hasard (5);
            while (! fin.load())
            {
                for (auto* parametre : p.getParameters())
                    parametre->setValueNotifyingHost (hasard() % 8 == 0 ? (float) (hasard() % 2) : (float) (hasard() % 1001) / 1000.0f);
                ++reglages;
            }
            ++termines;
        });

        // Sans serveur d'affichage, la fenêtre est construite et détruite sans être posée.
        const auto bureau = ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
        while (! fin.load())
        {
            std::unique_ptr<juce::AudioProcessorEditor> fenetre (p.createEditorIfNeeded());
            if (fenetre != nullptr && bureau)
            {
                fenetre->addToDesktop (0);
                fenetre->setVisible (true);
                ++bilan.fenetres;
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        // L'hôte de JUCE sauve l'état sous le verrou du fil des messages : il tourne jusqu'au bout.
        while (termines.load() < 2)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        audio.join();
        etat.join();
        parametres.join();
        p.releaseResources();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        bilan.sauvegardes = sauvegardes.load();
        bilan.reglages = reglages.load();
        return bilan;
    }
}

TEST (HoteHostile, ToutEnMemeTempsSurLeProcesseur)
{
    OndriseProcessor p;
    const auto bilan = assaut (p);
    EXPECT_EQ (bilan.blocs, 12 * 24);
    EXPECT_TRUE (bilan.fini);
    EXPECT_TRUE (bilan.fenetres > 0 || juce::Desktop::getInstance().getDisplays().displays.isEmpty());
    EXPECT_GT (bilan.sauvegardes, 0);
    EXPECT_GT (bilan.reglages, 0);
    if (CompteurAllocations::disponible())
    {
        EXPECT_EQ (bilan.allocations, 0u);
    }
    if (CompteurVerrous::disponible())
    {
        EXPECT_EQ (bilan.verrous, 0u);
    }
}

TEST (HoteHostile, ToutEnMemeTempsDansLHote)
{
    auto instance = chargerVst3();
    ASSERT_NE (instance, nullptr);
    const auto bilan = assaut (*instance);
    EXPECT_EQ (bilan.blocs, 12 * 24);
    EXPECT_TRUE (bilan.fini);
    EXPECT_GT (bilan.sauvegardes, 0);
    EXPECT_GT (bilan.reglages, 0);
    // Pas de compte ici : l'hôte de JUCE alloue lui-même à chaque bloc (le tableau des canaux de
    // VST3PluginInstance::processAudio) et son enveloppe VST3 prend le verrou de rappel ; le test
    // précédent compte, sur le même assaut, ce que fait le processeur.
}
