#include "shell/BlocEtat.h"
#include "shell/OndriseProcessor.h"
#include "shell/TexteMotif.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

// Un hôte sauve l'état depuis son propre fil pendant que la grille écrit des pas, qu'un personnage
// s'applique et que le minuteur de l'arbre recopie les paramètres (fil des messages). Chaque bloc
// sauvé se relit avec un motif entier ; sous ThreadSanitizer, la moindre course fait échouer.
TEST (Concurrence, SauverPendantQueLaGrilleEcrit)
{
    OndriseProcessor p;
    std::atomic<bool> fin { false };
    std::atomic<int> sauvegardes { 0 }, illisibles { 0 };

    std::thread hote ([&]
    {
        while (! fin.load())
        {
            juce::MemoryBlock bloc;
            p.getStateInformation (bloc);
            const auto xml = lireBlocEtat (bloc.getData(), (int) bloc.getSize());
            Motif motif {};
            if (xml == nullptr || ! texteEnMotif (xml->getStringAttribute (proprietePas).toStdString(), motif))
                ++illisibles;
            ++sauvegardes;
        }
    });

    std::mt19937 hasard (20261214);
    auto* mix = p.parametres().getParameter ("mix");
    const auto limite = juce::Time::getMillisecondCounter() + 60000;
    int ecritures = 0;
    while ((ecritures < 3000 || sauvegardes.load() < 100) && juce::Time::getMillisecondCounter() < limite)
    {
        p.reglerPas ((int) (hasard() % nombrePas), { hasard() % 2 == 0, (int32_t) (hasard() % 25) - 12, (int32_t) (hasard() % 3) });
        if (++ecritures % 50 == 0)
        {
            p.appliquerPersonnage ((int) (hasard() % 12));
            mix->setValueNotifyingHost ((float) (hasard() % 101) / 100.0f);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
    }
    fin = true;
    hote.join();

    EXPECT_GE (sauvegardes.load(), 100);
    EXPECT_EQ (illisibles.load(), 0);

    // Au repos, la sauvegarde redit exactement le motif joué.
    juce::MemoryBlock bloc;
    p.getStateInformation (bloc);
    const auto xml = lireBlocEtat (bloc.getData(), (int) bloc.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute (proprietePas).toStdString(), motifEnTexte (p.lireMotif()));
}

// La préparation relit le motif puis le réécrit : un pas que la grille écrit entre les deux ne
// doit pas se perdre. Chaque pas reçoit en dernier une valeur connue pendant les préparations.
TEST (Concurrence, PreparerNePerdAucunPasEcrit)
{
    OndriseProcessor p;
    std::atomic<bool> fin { false };
    std::atomic<int> preparations { 0 };
    std::thread audio ([&]
    {
        while (! fin.load())
        {
            p.prepareToPlay (preparations.load() % 2 == 0 ? 44100.0 : 48000.0, 256);
            ++preparations;
        }
    });

    Motif attendu = p.lireMotif();
    std::mt19937 hasard (7);
    const auto limite = juce::Time::getMillisecondCounter() + 60000;
    while (preparations.load() < 40 && juce::Time::getMillisecondCounter() < limite)
    {
        const auto k = (int) (hasard() % nombrePas);
        const Pas pas { hasard() % 2 == 0, (int32_t) (hasard() % 25) - 12, (int32_t) (hasard() % 3) };
        p.reglerPas (k, pas);
        attendu[(size_t) k] = pas;
    }
    fin = true;
    audio.join();

    EXPECT_GE (preparations.load(), 40);
    EXPECT_EQ (p.lireMotif(), attendu);
}
