#include "Rendu.h"

#include "Catalogue.h"
#include "Erreur.h"
#include "Etat.h"
#include "Voix.h"
#include "TeteDeLecture.h"

#include "shell/TexteMotif.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <csignal>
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

    namespace
    {
        std::atomic<int> signalRecu { 0 };

        // Le premier signal arrête le rendu au bloc suivant ; le second, rendu au système, tue.
        void surSignal (int numero)
        {
            signalRecu = numero;
            std::signal (numero, SIG_DFL);
        }

        // Ce que le fichier contient vraiment, quand l'en-tête d'un format PCM (WAV, AIFF) en dit la
        // longueur : la position du premier échantillon, lu, puis la taille du fichier.
        juce::int64 longueurPresente (juce::AudioFormatReader& lecteur)
        {
            const auto format = lecteur.getFormatName();
            const auto octetsParTrame = (juce::int64) lecteur.numChannels * (juce::int64) (lecteur.bitsPerSample / 8);
            if ((format != juce::WavAudioFormat().getFormatName() && format != juce::AiffAudioFormat().getFormatName())
                || lecteur.input == nullptr || lecteur.lengthInSamples <= 0 || octetsParTrame <= 0)
                return lecteur.lengthInSamples;

            juce::AudioBuffer<float> un ((int) lecteur.numChannels, 1);
            lecteur.read (&un, 0, 1, 0, true, true);
            const auto debut = lecteur.input->getPosition() - octetsParTrame;
            const auto taille = lecteur.input->getTotalLength();
            if (debut < 0 || taille < debut)
                return lecteur.lengthInSamples;
            return juce::jmin (lecteur.lengthInSamples, (taille - debut) / octetsParTrame);
        }
    }

    void armerInterruption()
    {
        std::signal (SIGINT, surSignal);
        std::signal (SIGTERM, surSignal);
    }

    int interruption() noexcept
    {
        return signalRecu;
    }

    juce::String rendre (const Options& o, const juce::File& entree, const juce::File& sortie,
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
        // Hors de la plage, le plug-in laisse passer le son sec : un rendu ne doit pas s'en contenter.
        if (! OndriseProcessor::frequencePriseEnCharge (lecteur->sampleRate))
            throw Erreur { juce::String (lecteur->sampleRate) + " Hz non pris en charge : de "_u
                           + juce::String ((int) OndriseProcessor::frequenceMin) + juce::String::fromUTF8 (" à ")
                           + juce::String ((int) OndriseProcessor::frequenceMax) + " Hz" };

        // Le fichier fait foi, pas son en-tête.
        const auto longueur = longueurPresente (*lecteur);
        juce::String avertissement;
        if (longueur < lecteur->lengthInSamples)
            avertissement = entree.getFileName() + " : l'en-tête annonce "_u + juce::String (lecteur->lengthInSamples)
                          + " échantillons, le fichier en contient "_u + juce::String (longueur) + " ("
                          + juce::String (lecteur->lengthInSamples - longueur) + " manquent) ; rendu de ce qui est là"_u;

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
            const auto latence = (juce::int64) processeur.getLatencySamples();
            const auto total = longueur + latence;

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

                // Bloc par bloc, la mémoire ne dépend pas de la longueur ; la sortie est l'entrée
                // traitée, décalée de la latence.
                juce::AudioBuffer<float> bloc (canaux, o.bloc);
                juce::MidiBuffer midi;
                for (juce::int64 debut = 0; debut < total; debut += o.bloc)
                {
                    if (signalRecu != 0)
                        throw Interruption {};

                    const auto n = (int) juce::jmin ((juce::int64) o.bloc, total - debut);
                    bloc.clear();
                    const auto lus = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, longueur - debut);
                    if (lus > 0)
                        lecteur->read (&bloc, 0, lus, debut, true, true);

                    juce::AudioBuffer<float> vue (bloc.getArrayOfWritePointers(), canaux, 0, n);
                    tete.echantillon = debut;
                    processeur.processBlock (vue, midi);

                    const auto premier = juce::jmax (debut, latence);
                    const auto dernier = juce::jmin (debut + n, latence + longueur);
                    if (dernier > premier && ! ecrivain->writeFromAudioSampleBuffer (vue, (int) (premier - debut), (int) (dernier - premier)))
                        throw Erreur { "écriture interrompue : "_u + sortie.getFullPathName() };
                    progres ((double) (debut + n) / (double) total);
                }
                if (! ecrivain->flush())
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
        return avertissement;
    }

    void rendreUn (const Options& o)
    {
        const auto terminal = surTerminal();
        const auto avertissement = rendre (o, o.entrees[0], o.sortie, [terminal] (double fraction)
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
        if (avertissement.isNotEmpty())
            std::fprintf (stderr, "ondrise-render : %s\n", avertissement.toRawUTF8());
    }
}
