#include "Rendu.h"

#include "Catalogue.h"
#include "Erreur.h"
#include "Etat.h"
#include "Voix.h"
#include "TeteDeLecture.h"

#include "shell/TexteMotif.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdio>

#ifdef _WIN32
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace rendu
{
    using namespace reglages;

    bool surTerminal()
    {
       #ifdef _WIN32
        return _isatty (_fileno (stderr)) != 0;
       #else
        return isatty (STDERR_FILENO) != 0;
       #endif
    }

    std::mutex& preparation()
    {
        static std::mutex m;
        return m;
    }

    void configurer (const Options& o, OndriseProcessor& processeur, int canaux, double sampleRate)
    {
        appliquerVoix (processeur, { o.etat, o.personnage, o.reglages });
        if (o.motif)
        {
            Motif motif = processeur.lireMotif();
            if (! texteEnMotif (o.motif->toStdString(), motif))
                throw Erreur { "--pattern : seize pas « actif,note,tape » joints par « ; » attendus"_u };
            processeur.reglerMotif (motif);
        }
        reglerCanaux (processeur, canaux, sampleRate, o.bloc);
    }

    void rendre (const Options& o, const juce::File& entree, const juce::File& sortie,
                 const std::function<void (double)>& progres)
    {
        if (entree.getLinkedTarget() == sortie.getLinkedTarget())
            throw Erreur { "la sortie ne peut pas être le fichier d'entrée"_u };
        if (! entree.existsAsFile())
            throw Erreur { "fichier introuvable : " + entree.getFullPathName() };

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (entree));
        if (lecteur == nullptr)
            throw Erreur { "fichier audio illisible : " + entree.getFullPathName() };

        const auto canaux = (int) lecteur->numChannels;
        if (canaux < 1 || canaux > 2)
            throw Erreur { "mono ou stéréo seulement, ce fichier a "_u + juce::String (canaux) + " canaux" };
        if (lecteur->lengthInSamples > std::numeric_limits<int>::max() / 2)
            throw Erreur { "fichier trop long" };
        // Hors de la plage, le plug-in laisse passer le son sec : un rendu ne doit pas s'en contenter.
        if (! OndriseProcessor::frequencePriseEnCharge (lecteur->sampleRate))
            throw Erreur { juce::String (lecteur->sampleRate) + " Hz non pris en charge : de "_u
                           + juce::String ((int) OndriseProcessor::frequenceMin) + juce::String::fromUTF8 (" à ")
                           + juce::String ((int) OndriseProcessor::frequenceMax) + " Hz" };

        TeteDeLecture tete (o.tempo, o.arrete);
        tete.sampleRate = lecteur->sampleRate;
        std::unique_ptr<OndriseProcessor> r;
        const auto liberer = [&r]
        {
            const std::lock_guard<std::mutex> verrou (preparation());
            r.reset();
        };

        try
        {
            {
                const std::lock_guard<std::mutex> verrou (preparation());
                r = std::make_unique<OndriseProcessor>();
                configurer (o, *r, canaux, lecteur->sampleRate);
                r->setPlayHead (&tete);
                r->prepareToPlay (lecteur->sampleRate, o.bloc);
            }

            auto& processeur = *r;
            const auto longueur = (int) lecteur->lengthInSamples;
            const auto latence = processeur.getLatencySamples();
            juce::AudioBuffer<float> tout (canaux, longueur + latence);
            tout.clear();
            lecteur->read (&tout, 0, longueur, 0, true, true);

            juce::MidiBuffer midi;
            for (int debut = 0; debut < tout.getNumSamples(); debut += o.bloc)
            {
                const auto n = std::min (o.bloc, tout.getNumSamples() - debut);
                juce::AudioBuffer<float> bloc (tout.getArrayOfWritePointers(), canaux, debut, n);
                tete.echantillon = debut;
                processeur.processBlock (bloc, midi);
                progres ((double) (debut + n) / tout.getNumSamples());
            }

            juce::TemporaryFile temporaire (sortie);
            {
                std::unique_ptr<juce::OutputStream> flux = temporaire.getFile().createOutputStream();
                if (flux == nullptr)
                    throw Erreur { "impossible d'écrire dans "_u + sortie.getParentDirectory().getFullPathName() };

                juce::WavAudioFormat wav;
                std::unique_ptr<juce::AudioFormatWriter> ecrivain (
                    wav.createWriterFor (flux.get(), lecteur->sampleRate, (unsigned) canaux, o.bits, {}, 0));
                if (ecrivain == nullptr)
                    throw Erreur { "format de sortie refusé"_u };
                flux.release();

                if (! ecrivain->writeFromAudioSampleBuffer (tout, latence, longueur) || ! ecrivain->flush())
                    throw Erreur { "écriture interrompue : "_u + sortie.getFullPathName() };
            }
            if (o.sauverEtat != juce::File())
            {
                juce::MemoryBlock etat;
                processeur.getStateInformation (etat);
                ecrireAtomiquement (o.sauverEtat, etat);
            }
            if (! temporaire.overwriteTargetFileWithTemporary())
                throw Erreur { "impossible de remplacer " + sortie.getFullPathName() };
        }
        catch (...)
        {
            liberer();
            throw;
        }
        liberer();
    }

    void rendreUn (const Options& o)
    {
        const auto terminal = surTerminal();
        rendre (o, o.entrees[0], o.sortie, [terminal] (double fraction)
        {
            if (! terminal)
                return;
            constexpr int largeur = 40;
            const auto plein = (int) (fraction * largeur);
            std::fprintf (stderr, "\r[%s%s] %3d %%", std::string ((size_t) plein, '#').c_str(),
                          std::string ((size_t) (largeur - plein), ' ').c_str(), (int) (fraction * 100.0));
        });
        if (terminal)
            std::fputc ('\n', stderr);
    }
}
