// ondrise-hote : un hôte VST3 minimal pour les essais sous Wine et sous Xvfb. Charge le module, le
// prépare, ouvre sa fenêtre si on le demande, annonce « ouvert » puis attend une ligne (ou la fin) de
// l'entrée standard pour tout refermer proprement.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <iostream>
#include <string>
#include <thread>

namespace
{
    const char* const aide = R"(usage : ondrise-hote MODULE.vst3 [--fenetre]

  Charge le module VST3 (sous Windows : la DLL au fond du paquet), le prépare à 48 kHz,
  ouvre sa fenêtre en haut à gauche de l'écran avec --fenetre, écrit « ouvert LARGEUR HAUTEUR »
  puis attend une ligne sur l'entrée standard avant de tout fermer et d'écrire « ferme ».
)";

    // Une fenêtre sans cadre : la capture de l'écran commence au coin de l'éditeur.
    class Fenetre : public juce::Component
    {
    public:
        explicit Fenetre (juce::AudioProcessorEditor* e) : editeur (e)
        {
            addAndMakeVisible (editeur.get());
            setBounds (0, 0, editeur->getWidth(), editeur->getHeight());
            setOpaque (true);
            addToDesktop (0);
            setVisible (true);
        }

        // L'éditeur d'abord : sa fenêtre est une fille de la nôtre, détruite avec elle.
        ~Fenetre() override
        {
            editeur.reset();
            removeFromDesktop();
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    private:
        std::unique_ptr<juce::AudioProcessorEditor> editeur;
    };

    int heberger (const juce::String& chemin, bool fenetre)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, chemin);
        if (types.size() != 1)
        {
            std::cerr << "ondrise-hote : aucun module VST3 dans " << chemin.toStdString() << "\n";
            return 1;
        }
        juce::String erreur;
        auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, erreur);
        if (instance == nullptr)
        {
            std::cerr << "ondrise-hote : " << erreur.toStdString() << "\n";
            return 1;
        }
        instance->prepareToPlay (48000.0, 512);

        std::unique_ptr<Fenetre> f;
        if (fenetre)
        {
            auto* editeur = instance->createEditorIfNeeded();
            if (editeur == nullptr)
            {
                std::cerr << "ondrise-hote : le module n'a pas de fenêtre\n";
                return 1;
            }
            f = std::make_unique<Fenetre> (editeur);
        }

        // L'entrée standard se lit à part : le fil des messages continue de tourner.
        std::atomic<bool> fin { false };
        std::thread lecteur ([&fin]
        {
            std::string ligne;
            std::getline (std::cin, ligne);
            fin = true;
        });

        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        const auto bornes = f != nullptr ? f->getBounds() : juce::Rectangle<int>();
        std::cout << "ouvert " << bornes.getWidth() << " " << bornes.getHeight() << std::endl;

        while (! fin)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        lecteur.join();

        f.reset();
        instance->releaseResources();
        instance.reset();
        std::cout << "ferme" << std::endl;
        return 0;
    }
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    if (args.isEmpty() || args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << aide;
        return args.isEmpty() ? 2 : 0;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto chemin = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]).getFullPathName();
    return heberger (chemin, args.contains ("--fenetre"));
}
