#include "Rendus.h"

#include "Transposition.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <mutex>
#include <stdexcept>

namespace rendus
{
    namespace
    {
        void ecrire (const juce::File& fichier, const std::vector<float>& x, double fs)
        {
            auto flux = fichier.createOutputStream();
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> ecrivain (flux == nullptr ? nullptr : wav.createWriterFor (flux.get(), fs, 1, 32, {}, 0));
            if (ecrivain == nullptr)
                throw std::runtime_error ("impossible d'écrire " + fichier.getFullPathName().toStdString());
            flux.release();
            const float* canaux[] = { x.data() };
            ecrivain->writeFromFloatArrays (canaux, 1, (int) x.size());
        }

        std::vector<float> lire (const juce::File& fichier, size_t longueur)
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> lecteur (wav.createReaderFor (fichier.createInputStream().release(), true));
            if (lecteur == nullptr)
                throw std::runtime_error ("rendu illisible : " + fichier.getFullPathName().toStdString());
            juce::AudioBuffer<float> b (1, (int) lecteur->lengthInSamples);
            lecteur->read (&b, 0, b.getNumSamples(), 0, true, false);
            std::vector<float> y (longueur, 0.0f);
            std::copy_n (b.getReadPointer (0), std::min<size_t> (longueur, (size_t) b.getNumSamples()), y.begin());
            return y;
        }

        juce::StringArray options (Rendu r)
        {
            if (r == Rendu::r2)
                return { "-2", "-F", "--realtime" };
            return { "-3", "-F" };
        }
    }

    const char* nom (Rendu r)
    {
        switch (r)
        {
            case Rendu::ondrise: return "Ondrise";
            case Rendu::r2:      return "Rubber Band R2";
            case Rendu::r3:      return "Rubber Band R3";
        }
        return "";
    }

    bool rubberBandPresent()
    {
        juce::ChildProcess p;
        return p.start (juce::StringArray { "rubberband", "--version" }) && p.waitForProcessToFinish (10000)
            && p.getExitCode() == 0;
    }

    std::vector<float> transposer (Rendu r, const std::vector<float>& x, double fs, double pitch, double formant)
    {
        if (r == Rendu::ondrise)
            return transposition::parLeMoteur (x, fs, pitch, formant);
        // Les noms des fichiers temporaires sont tirés au hasard sans être réservés : deux fils
        // tireraient le même. Tirés et créés un fil à la fois.
        static std::mutex verrou;
        std::unique_lock<std::mutex> garde (verrou);
        juce::TemporaryFile entree (".wav");
        entree.getFile().create();
        juce::TemporaryFile sortie (".wav");
        sortie.getFile().create();
        garde.unlock();
        ecrire (entree.getFile(), x, fs);
        auto args = options (r);
        args.insert (0, "rubberband");
        args.addArray ({ "-q", "-p", juce::String (pitch), entree.getFile().getFullPathName(), sortie.getFile().getFullPathName() });
        juce::ChildProcess p;
        if (! p.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            throw std::runtime_error ("rubberband introuvable (apt-get install rubberband-cli)");
        const auto texte = p.readAllProcessOutput();
        p.waitForProcessToFinish (-1);
        if (p.getExitCode() != 0)
            throw std::runtime_error ("rubberband a échoué : " + texte.trim().toStdString());
        return lire (sortie.getFile(), x.size());
    }
}
