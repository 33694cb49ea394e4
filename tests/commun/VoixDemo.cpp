#include "VoixDemo.h"

#include <juce_audio_formats/juce_audio_formats.h>

std::vector<float> voixDemo48k()
{
    const auto fichier = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("voix-demo.wav");
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (fichier));
    if (lecteur == nullptr || lecteur->sampleRate != 48000.0)
        return {};
    juce::AudioBuffer<float> b (1, (int) lecteur->lengthInSamples);
    lecteur->read (&b, 0, b.getNumSamples(), 0, true, false);
    return { b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples() };
}
