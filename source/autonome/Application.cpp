// L'application autonome : celle de JUCE, en français.
#include "autonome/FenetreAutonome.h"
#include "autonome/Traduction.h"

namespace
{
    class ApplicationOndrise : public juce::JUCEApplication
    {
    public:
        ApplicationOndrise()
        {
            juce::PropertiesFile::Options options;
            options.applicationName = getApplicationName();
            options.filenameSuffix = ".settings";
            options.osxLibrarySubFolder = "Application Support";
           #if JUCE_LINUX || JUCE_BSD
            options.folderName = "~/.config";
           #endif
            proprietes.setStorageParameters (options);
        }

        const juce::String getApplicationName() override    { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override          { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        // La table d'abord : les boutons de la fenêtre lisent TRANS() à leur création.
        void initialise (const juce::String&) override
        {
            autonome::installerFrancais();
            fenetre = autonome::creerFenetre (proprietes.getUserSettings());
            traducteur = std::make_unique<autonome::Traducteur>();
            fenetre->setVisible (true);
        }

        void shutdown() override
        {
            traducteur.reset();
            fenetre.reset();
            proprietes.saveIfNeeded();
        }

        void systemRequestedQuit() override
        {
            if (fenetre != nullptr)
                autonome::enregistrerEtat (*fenetre);

            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
                juce::Timer::callAfterDelay (100, [] { if (auto* app = JUCEApplicationBase::getInstance()) app->systemRequestedQuit(); });
            else
                quit();
        }

    private:
        juce::ApplicationProperties proprietes;
        std::unique_ptr<juce::DocumentWindow> fenetre;
        std::unique_ptr<autonome::Traducteur> traducteur;
    };
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new ApplicationOndrise(); }
