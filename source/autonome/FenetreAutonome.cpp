#include "FenetreAutonome.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace autonome
{
    std::unique_ptr<juce::DocumentWindow> creerFenetre (juce::PropertySet* reglages)
    {
        const auto fond = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        return std::make_unique<juce::StandaloneFilterWindow> (juce::String (JucePlugin_Name), fond, reglages, false);
    }

    void ouvrirReglagesAudio (juce::DocumentWindow& fenetre)
    {
        if (auto* f = dynamic_cast<juce::StandaloneFilterWindow*> (&fenetre))
            f->getPluginHolder()->showAudioSettingsDialog();
    }

    void enregistrerEtat (juce::DocumentWindow& fenetre)
    {
        if (auto* f = dynamic_cast<juce::StandaloneFilterWindow*> (&fenetre))
            f->getPluginHolder()->savePluginState();
    }
}
