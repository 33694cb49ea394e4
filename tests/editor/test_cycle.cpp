#include "Outils.h"
#include "shell/Personnages.h"

#include <atomic>
#include <thread>

// Cent ouvertures et fermetures de la fenêtre pendant que le fil audio traite des blocs :
// rien ne reste sur le bureau, le processeur continue de traiter. Les fuites, elles, sont
// vérifiées par la construction ASan de l'intégration continue.
TEST (CycleDeVie, CentOuverturesPendantLeTraitement)
{
    OndriseProcessor processeur;
    processeur.setRateAndBufferSizeDetails (48000.0, 256);
    processeur.prepareToPlay (48000.0, 256);
    processeur.parametres().getParameter ("sequence")->setValueNotifyingHost (1.0f);

    const auto composantsAvant = juce::Desktop::getInstance().getNumComponents();
    std::atomic<bool> fin { false };
    std::atomic<int> blocs { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> bloc (2, 256);
        juce::MidiBuffer midi;
        juce::Random hasard (7);
        while (! fin.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < bloc.getNumSamples(); ++i)
                    bloc.setSample (c, i, hasard.nextFloat() * 0.2f - 0.1f);
            processeur.processBlock (bloc, midi);
            ++blocs;
        }
    });

    // Le fil audio a bien démarré avant les ouvertures, même sur une machine chargée.
    const auto limite = juce::Time::getMillisecondCounter() + 30000;
    while (blocs.load() == 0 && juce::Time::getMillisecondCounter() < limite)
        std::this_thread::yield();
    EXPECT_GT (blocs.load(), 0) << "le fil audio n'a pas démarré";

    for (int i = 0; i < 100; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editeur (processeur.createEditor());
        auto* ondrise = dynamic_cast<OndriseEditor*> (editeur.get());
        ASSERT_NE (ondrise, nullptr);

        ondrise->timerCallback();
        if (i % 10 == 0)
        {
            ondrise->appliquerTheme (i % 20 == 0);
            const auto image = ondrise->createComponentSnapshot (ondrise->getLocalBounds());
            EXPECT_EQ (image.getWidth(), 980);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        if (i == 50)
            ondrise->pilule (indicePersonnage ("Stutter")).auClic();
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    const auto blocsPendant = blocs.load();
    fin = true;
    audio.join();

    EXPECT_GT (blocsPendant, 0);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), composantsAvant);
    EXPECT_EQ (processeur.personnageActuel(), 10);
    brimela::theme::paletteCourante = &brimela::theme::paletteSombre;
}
