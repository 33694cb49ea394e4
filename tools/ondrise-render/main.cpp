// ondrise-render : fait passer un fichier audio dans le même OndriseProcessor qu'un hôte charge.
#include "shell/OndriseProcessor.h"
#include "shell/Personnages.h"
#include "shell/Saisie.h"
#include "shell/TexteMotif.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#ifdef _WIN32
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace
{
    struct Erreur
    {
        juce::String message;
    };

    // Les littéraux du programme sont en UTF-8.
    juce::String operator""_u (const char* texte, size_t taille)
    {
        return juce::String::fromUTF8 (texte, (int) taille);
    }

    const char* const aide = R"(usage : ondrise-render ENTREE -o SORTIE [options]
       ondrise-render ENTREE... --output-dir DOSSIER [-j N] [options]
       ondrise-render --list-params

  -o, --output FICHIER   fichier WAV écrit (jamais l'entrée)
  --output-dir DOSSIER   rend chaque entrée dans DOSSIER/NOM.wav, mêmes réglages pour toutes
  -j, --jobs N           rendus en parallèle (défaut : le nombre de cœurs)
  --param ID=VALEUR      règle un paramètre dans ses unités (répétable)
  --pattern TEXTE        motif du séquenceur, seize « actif,note,tape » joints par « ; »
  --tempo BPM            tempo de l'hôte simulé (défaut 120), qui joue depuis le temps 0
  --stopped              hôte à l'arrêt : le séquenceur tourne seul au tempo donné
  --character NOM|N      applique un personnage avant les --param (« geant » trouve « Géant »)
  --state FICHIER        charge un état sauvé (bloc d'état d'un hôte ou de --save-state)
  --save-state FICHIER   écrit l'état après le rendu
  --list-characters      liste les douze personnages
  --block N              taille des blocs (défaut 512)
  --bits 16|24|32f       format de sortie (défaut 24)
  --list-params          liste les dix-sept paramètres
)";

    struct Options
    {
        juce::Array<juce::File> entrees;
        juce::File sortie, dossierSortie;
        int taches = (int) std::max (1u, std::thread::hardware_concurrency());
        juce::StringArray reglages;
        std::optional<juce::String> motif;
        double tempo = 120.0;
        bool arrete = false;
        int bloc = 512;
        int bits = 24;
        bool listerParametres = false;
        bool listerPersonnages = false;
        std::optional<juce::String> personnage;
        juce::File etat, sauverEtat;
    };

    juce::String suivant (const juce::StringArray& args, int& i)
    {
        if (i + 1 >= args.size())
            throw Erreur { "il manque une valeur après "_u + args[i] };
        return args[++i];
    }

    double nombre (const juce::String& texte, const juce::String& quoi)
    {
        const auto t = texte.trim();
        if (! t.containsOnly ("0123456789+-.eE") || t.isEmpty())
            throw Erreur { quoi + " : nombre attendu, pas « "_u + texte + " »"_u };
        return t.getDoubleValue();
    }

    Options lireOptions (const juce::StringArray& args)
    {
        Options o;
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& a = args[i];
            if (a == "-o" || a == "--output")        o.sortie = juce::File::getCurrentWorkingDirectory().getChildFile (suivant (args, i));
            else if (a == "--output-dir")            o.dossierSortie = juce::File::getCurrentWorkingDirectory().getChildFile (suivant (args, i));
            else if (a == "-j" || a == "--jobs")     o.taches = (int) nombre (suivant (args, i), a);
            else if (a == "--param")                 o.reglages.add (suivant (args, i));
            else if (a == "--pattern")               o.motif = suivant (args, i);
            else if (a == "--tempo")                 o.tempo = nombre (suivant (args, i), "--tempo");
            else if (a == "--stopped")               o.arrete = true;
            else if (a == "--block")                 o.bloc = (int) nombre (suivant (args, i), "--block");
            else if (a == "--list-params")           o.listerParametres = true;
            else if (a == "--list-characters")       o.listerPersonnages = true;
            else if (a == "--character")             o.personnage = suivant (args, i);
            else if (a == "--state")                 o.etat = juce::File::getCurrentWorkingDirectory().getChildFile (suivant (args, i));
            else if (a == "--save-state")            o.sauverEtat = juce::File::getCurrentWorkingDirectory().getChildFile (suivant (args, i));
            else if (a == "--bits")
            {
                const auto b = suivant (args, i);
                if (b == "16")       o.bits = 16;
                else if (b == "24")  o.bits = 24;
                else if (b == "32f") o.bits = 32;
                else throw Erreur { "--bits : 16, 24 ou 32f, pas « "_u + b + " »"_u };
            }
            else if (a == "-h" || a == "--help")
            {
                std::cout << aide;
                std::exit (0);
            }
            else if (a.startsWith ("-"))
                throw Erreur { "option inconnue : " + a };
            else
                o.entrees.add (juce::File::getCurrentWorkingDirectory().getChildFile (a));
        }

        if (o.listerParametres || o.listerPersonnages)
            return o;
        if (o.entrees.isEmpty())
            throw Erreur { "pas de fichier d'entrée (voir --help)"_u };
        if (o.sortie != juce::File() && o.dossierSortie != juce::File())
            throw Erreur { "-o ou --output-dir, pas les deux" };
        if (o.dossierSortie == juce::File() && o.entrees.size() > 1)
            throw Erreur { "plusieurs entrées : --output-dir DOSSIER pour les rendre toutes"_u };
        if (o.sortie == juce::File() && o.dossierSortie == juce::File())
            throw Erreur { "pas de fichier de sortie : -o SORTIE" };
        if (o.dossierSortie != juce::File() && o.sauverEtat != juce::File())
            throw Erreur { "--save-state : avec -o seulement (un seul rendu)"_u };
        if (o.taches < 1 || o.taches > 256)
            throw Erreur { "-j : entre 1 et 256" };
        if (o.bloc < 1 || o.bloc > 1 << 20)
            throw Erreur { "--block : entre 1 et 1048576" };
        if (! (o.tempo > 20.0 && o.tempo < 400.0))
            throw Erreur { "--tempo : strictement entre 20 et 400 BPM" };
        for (const auto& autre : { o.etat, o.sauverEtat })
            if (autre != juce::File())
                for (const auto& audio : o.entrees)
                    if (autre.getLinkedTarget() == audio.getLinkedTarget() || autre.getLinkedTarget() == o.sortie.getLinkedTarget())
                        throw Erreur { "le fichier d'état ne peut pas être l'entrée ni la sortie audio"_u };
        return o;
    }

    juce::String texteValeur (const juce::RangedAudioParameter& p, float reel)
    {
        auto texte = p.getText (p.convertTo0to1 (reel), 64);
        if (p.getLabel().isNotEmpty())
            texte << " " << p.getLabel();
        return texte;
    }

    // « Géant », « geant » et « GEANT » désignent le même personnage.
    juce::String sansAccents (const juce::String& texte)
    {
        static const juce::String avec = juce::String::fromUTF8 ("àâäáãåçéèêëíìîïñóòôöõúùûüýÿœæ");
        static const char* const sans[] = { "a", "a", "a", "a", "a", "a", "c", "e", "e", "e", "e", "i", "i", "i", "i", "n",
                                            "o", "o", "o", "o", "o", "u", "u", "u", "u", "y", "y", "oe", "ae" };
        juce::String resultat;
        for (const auto c : texte.toLowerCase())
        {
            const auto index = avec.indexOfChar (c);
            resultat += index >= 0 ? juce::String (sans[index]) : juce::String::charToString (c);
        }
        return resultat;
    }

    int trouverPersonnage (const OndriseProcessor& processeur, const juce::String& nom)
    {
        const auto texte = nom.trim();
        if (texte.containsOnly ("0123456789") && texte.isNotEmpty())
        {
            const auto index = texte.getIntValue();
            if (index >= 0 && index < nombrePersonnages && texte.length() <= 2)
                return index;
        }
        for (int i = 0; i < nombrePersonnages; ++i)
            if (sansAccents (processeur.nomPersonnage (i)) == sansAccents (texte))
                return i;

        juce::StringArray noms;
        for (int i = 0; i < nombrePersonnages; ++i)
            noms.add (processeur.nomPersonnage (i));
        throw Erreur { "personnage inconnu : « "_u + nom + " » ; au choix : "_u + noms.joinIntoString (", ") };
    }

    void listerPersonnages (const OndriseProcessor& processeur)
    {
        for (int i = 0; i < nombrePersonnages; ++i)
            std::cout << i << "\t" << processeur.nomPersonnage (i) << "\t" << processeur.descriptionPersonnage (i) << "\n";
    }

    void chargerEtat (OndriseProcessor& processeur, const juce::File& fichier)
    {
        juce::MemoryBlock bloc;
        if (! fichier.loadFileAsData (bloc))
            throw Erreur { "état illisible : "_u + fichier.getFullPathName() };
        if (OndriseProcessor::lireBlocEtat (bloc.getData(), (int) bloc.getSize()) == nullptr)
            throw Erreur { "ce fichier n'est pas un état d'Ondrise : "_u + fichier.getFullPathName() };
        processeur.setStateInformation (bloc.getData(), (int) bloc.getSize());
    }

    // Écrit d'abord dans un fichier temporaire, pour ne jamais laisser un fichier à moitié écrit.
    void ecrireAtomiquement (const juce::File& cible, const juce::MemoryBlock& contenu)
    {
        juce::TemporaryFile temporaire (cible);
        if (! temporaire.getFile().replaceWithData (contenu.getData(), contenu.getSize())
            || ! temporaire.overwriteTargetFileWithTemporary())
            throw Erreur { "impossible d'écrire "_u + cible.getFullPathName() };
    }

    void listerParametres (OndriseProcessor& processeur)
    {
        for (auto* base : processeur.getParameters())
        {
            const auto& p = *dynamic_cast<juce::RangedAudioParameter*> (base);
            const auto& plage = p.getNormalisableRange();
            const auto defaut = plage.convertFrom0to1 (p.getDefaultValue());
            std::cout << p.getParameterID() << "\t" << p.getName (64) << "\t"
                      << plage.start << " .. " << plage.end << "\t"
                      << "défaut " << defaut << " (" << texteValeur (p, defaut) << ")\n";
        }
    }

    void appliquerReglage (OndriseProcessor& processeur, const juce::String& reglage)
    {
        const auto id = reglage.upToFirstOccurrenceOf ("=", false, false).trim();
        if (! reglage.contains ("=") || id.isEmpty())
            throw Erreur { "--param : ID=VALEUR attendu, pas « "_u + reglage + " »"_u };

        auto* p = processeur.parametres().getParameter (id);
        if (p == nullptr)
            throw Erreur { "paramètre inconnu : "_u + id + " (voir --list-params)" };

        const auto saisie = lireSaisie (descriptionParametre (id.toRawUTF8()), reglage.fromFirstOccurrenceOf ("=", false, false));
        if (! saisie.valide)
            throw Erreur { id + " : " + saisie.erreur };
        p->setValueNotifyingHost (saisie.normalisee ? (float) saisie.valeur : p->convertTo0to1 ((float) saisie.valeur));
    }

    // Un hôte qui joue depuis le temps 0, ou qui reste à l'arrêt.
    class TeteDeLecture : public juce::AudioPlayHead
    {
    public:
        TeteDeLecture (double tempoVoulu, bool arreteVoulu) : tempo (tempoVoulu), arrete (arreteVoulu) {}

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (tempo);
            info.setIsPlaying (! arrete);
            info.setTimeInSamples (echantillon);
            info.setPpqPosition (echantillon / sampleRate * tempo / 60.0);
            return info;
        }

        double sampleRate = 44100.0;
        juce::int64 echantillon = 0;

    private:
        double tempo;
        bool arrete;
    };

    bool surTerminal()
    {
       #ifdef _WIN32
        return _isatty (_fileno (stderr)) != 0;
       #else
        return isatty (STDERR_FILENO) != 0;
       #endif
    }

    // Construire, préparer et détruire un processeur touche à des états partagés (planification de
    // la FFT, fils de JUCE) : un rendu à la fois ; seul le traitement des blocs tourne en parallèle.
    std::mutex& preparation()
    {
        static std::mutex m;
        return m;
    }

    void configurer (const Options& o, OndriseProcessor& processeur, int canaux, double sampleRate)
    {
        if (o.etat != juce::File())
            chargerEtat (processeur, o.etat);
        if (o.personnage)
            processeur.appliquerPersonnage (trouverPersonnage (processeur, *o.personnage));
        for (const auto& reglage : o.reglages)
            appliquerReglage (processeur, reglage);
        if (o.motif)
        {
            Motif motif = processeur.lireMotif();
            if (! texteEnMotif (o.motif->toStdString(), motif))
                throw Erreur { "--pattern : seize pas « actif,note,tape » joints par « ; » attendus"_u };
            processeur.reglerMotif (motif);
        }

        const auto disposition = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        processeur.setPlayConfigDetails (canaux, canaux, sampleRate, o.bloc);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (disposition);
        layout.outputBuses.add (disposition);
        processeur.setBusesLayout (layout);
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

    // Une ligne par fichier : celles des rendus en cours restent en bas et se redessinent sur un
    // terminal ; un fichier fini laisse sa ligne définitive au-dessus.
    class Tableau
    {
    public:
        explicit Tableau (bool terminalVoulu) : terminal (terminalVoulu) {}

        void commencer (int index, const juce::String& nom)
        {
            const std::lock_guard<std::mutex> verrou (m);
            enCours.push_back ({ index, nom, -1 });
            redessiner();
        }

        void avancer (int index, double fraction)
        {
            const auto pourcent = (int) (fraction * 100.0);
            const std::lock_guard<std::mutex> verrou (m);
            for (auto& l : enCours)
                if (l.index == index && l.pourcent != pourcent)
                {
                    l.pourcent = pourcent;
                    redessiner();
                }
        }

        void finir (int index, const juce::String& ligne)
        {
            const std::lock_guard<std::mutex> verrou (m);
            effacer();
            std::cerr << ligne << "\n";
            enCours.erase (std::remove_if (enCours.begin(), enCours.end(), [index] (const Ligne& l) { return l.index == index; }),
                           enCours.end());
            dessiner();
        }

    private:
        struct Ligne
        {
            int index;
            juce::String nom;
            int pourcent;
        };

        void effacer()
        {
            if (terminal)
                for (size_t i = 0; i < dessinees; ++i)
                    std::cerr << "\x1b[1A\x1b[2K";
            dessinees = 0;
        }

        void dessiner()
        {
            if (! terminal)
                return;
            for (const auto& l : enCours)
            {
                const auto p = std::max (0, l.pourcent);
                std::cerr << "  [" << std::string ((size_t) p / 5, '#') << std::string ((size_t) (20 - p / 5), ' ') << "] "
                          << juce::String (p).paddedLeft (' ', 3) << " % " << l.nom << "\n";
            }
            dessinees = enCours.size();
            std::cerr << std::flush;
        }

        void redessiner()
        {
            effacer();
            dessiner();
        }

        const bool terminal;
        std::mutex m;
        std::vector<Ligne> enCours;
        size_t dessinees = 0;
    };

    // Rend chaque entrée dans le dossier de sortie ; un fichier qui échoue n'arrête pas les autres.
    int rendreLot (const Options& o)
    {
        {
            // Des réglages refusés le sont une fois pour toutes, avant le premier fichier.
            const std::lock_guard<std::mutex> verrou (preparation());
            OndriseProcessor essai;
            configurer (o, essai, 1, 44100.0);
        }

        if (! o.dossierSortie.isDirectory() && ! o.dossierSortie.createDirectory())
            throw Erreur { "impossible de créer le dossier "_u + o.dossierSortie.getFullPathName() };

        const auto n = o.entrees.size();
        juce::Array<juce::File> sorties;
        std::vector<juce::String> refus ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const auto sortie = o.dossierSortie.getChildFile (o.entrees[i].getFileNameWithoutExtension() + ".wav");
            for (int j = 0; j < n; ++j)
                if (sortie.getLinkedTarget() == o.entrees[j].getLinkedTarget())
                    refus[(size_t) i] = "la sortie "_u + sortie.getFullPathName() + " serait un fichier d'entrée"_u;
            for (int j = 0; j < i; ++j)
                if (sorties[j] == sortie)
                    refus[(size_t) i] = "même sortie que "_u + o.entrees[j].getFullPathName() + " : "_u + sortie.getFullPathName();
            sorties.add (sortie);
        }

        Tableau tableau (surTerminal());
        std::atomic<int> suivant { 0 }, echecs { 0 };
        const auto travailler = [&]
        {
            for (auto i = suivant++; i < n; i = suivant++)
            {
                const auto& entree = o.entrees[i];
                tableau.commencer (i, entree.getFileName());
                try
                {
                    if (refus[(size_t) i].isNotEmpty())
                        throw Erreur { refus[(size_t) i] };
                    rendre (o, entree, sorties[i], [&tableau, i] (double f) { tableau.avancer (i, f); });
                    tableau.finir (i, "ok     "_u + entree.getFileName() + " -> "_u + sorties[i].getFullPathName());
                }
                catch (const Erreur& e)
                {
                    ++echecs;
                    tableau.finir (i, "échec  "_u + entree.getFileName() + " : "_u + e.message);
                }
                catch (const std::exception& e)
                {
                    ++echecs;
                    tableau.finir (i, "échec  "_u + entree.getFileName() + " : "_u + e.what());
                }
            }
        };

        std::vector<std::thread> fils;
        for (int k = 1; k < std::min (o.taches, n); ++k)
            fils.emplace_back (travailler);
        travailler();
        for (auto& f : fils)
            f.join();

        if (echecs > 0)
        {
            std::cerr << "ondrise-render : " << echecs.load() << " fichier(s) sur " << n << " en échec" << std::endl;
            return 1;
        }
        return 0;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        const auto options = lireOptions (args);
        if (options.listerParametres || options.listerPersonnages)
        {
            OndriseProcessor processeur;
            if (options.listerParametres)
                listerParametres (processeur);
            if (options.listerPersonnages)
                listerPersonnages (processeur);
            return 0;
        }
        if (options.dossierSortie != juce::File())
            return rendreLot (options);
        rendreUn (options);
        return 0;
    }
    catch (const Erreur& e)
    {
        std::cerr << "ondrise-render : " << e.message << std::endl;
        return 1;
    }
}
