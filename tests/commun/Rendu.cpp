#include "Rendu.h"

#include "Signaux.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace rendu
{
    juce::File ecrireWav (const juce::File& fichier, int canaux, int longueur, unsigned graine, double sampleRate)
    {
        fichier.getParentDirectory().createDirectory();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> ecrivain (
            wav.createWriterFor (fichier.createOutputStream().release(), sampleRate, (unsigned) canaux, 32, {}, 0));
        juce::AudioBuffer<float> buffer (canaux, longueur);
        for (int c = 0; c < canaux; ++c)
            buffer.copyFrom (c, 0, signaux::bruit (longueur, graine + (unsigned) c).data(), longueur);
        ecrivain->writeFromAudioSampleBuffer (buffer, 0, longueur);
        return fichier;
    }

    juce::AudioBuffer<float> lireWav (const juce::File& fichier)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (fichier));
        if (lecteur == nullptr)
            return {};
        juce::AudioBuffer<float> buffer ((int) lecteur->numChannels, (int) lecteur->lengthInSamples);
        lecteur->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    int lancerProgramme (const juce::String& programme, juce::StringArray args, juce::String* sortie)
    {
        args.insert (0, programme);
        juce::ChildProcess processus;
        if (! processus.start (args, juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut))
            return -1;
        auto texte = processus.readAllProcessOutput();
        processus.waitForProcessToFinish (120000);
        // Sous Windows, la lecture de JUCE s'arrête si l'enfant finit entre « tube vide » et « fini ? » :
        // ce qu'il a écrit juste avant de finir attend encore dans le tube.
        texte += processus.readAllProcessOutput();
        if (sortie != nullptr)
            *sortie = texte;
        return (int) processus.getExitCode();
    }

    int lancer (juce::StringArray args, juce::String* sortie)
    {
        return lancerProgramme (ONDRISE_RENDER, std::move (args), sortie);
    }
}
