#include "Options.h"

#include "Erreur.h"

#include <algorithm>
#include <thread>

namespace rendu
{
    using namespace reglages;

    namespace
    {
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

        juce::File fichier (const juce::String& chemin)
        {
            return juce::File::getCurrentWorkingDirectory().getChildFile (chemin);
        }

        void verifier (const Options& o)
        {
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
            if (! (o.tempo > Transport::tempoMin && o.tempo < Transport::tempoMax))
                throw Erreur { "--tempo : strictement entre " + juce::String ((int) Transport::tempoMin) + " et "
                               + juce::String ((int) Transport::tempoMax) + " BPM" };
            for (const auto& autre : { o.etat, o.sauverEtat })
                if (autre != juce::File())
                    for (const auto& audio : o.entrees)
                        if (autre.getLinkedTarget() == audio.getLinkedTarget() || autre.getLinkedTarget() == o.sortie.getLinkedTarget())
                            throw Erreur { "le fichier d'état ne peut pas être l'entrée ni la sortie audio"_u };
        }
    }

    juce::String texteAide()
    {
        const Options defauts;
        return juce::String::fromUTF8 (R"(usage : ondrise-render ENTREE -o SORTIE [OPTION]...
   ou : ondrise-render ENTREE... --output-dir DOSSIER [-j N] [OPTION]...
   ou : ondrise-render --list-params | --list-characters

Fait passer des fichiers audio (WAV, AIFF, FLAC, Ogg ; mono ou stéréo) dans le même processeur
Ondrise qu'un hôte charge, avec ses réglages, son séquenceur et ses personnages, et écrit le
résultat en WAV, latence retirée. Un fichier de sortie n'est jamais laissé à moitié écrit.

Options :
  -o, --output FICHIER   fichier WAV écrit (jamais l'entrée)
  --output-dir DOSSIER   rend chaque entrée dans DOSSIER/NOM.wav, mêmes réglages pour toutes
  -j, --jobs N           rendus en parallèle (défaut : le nombre de cœurs)
  --param ID=VALEUR      règle un paramètre, comme il s'affiche ou dans ses unités (répétable) :
                         pitch=-3.5, pitch=−3,5 st, noteRobot=A2, mix=50 %, vitesse=1/8,
                         sequence=on ; un pourcentage de la course (50%) pour les autres unités
  --pattern TEXTE        motif du séquenceur, seize « actif,note,tape » joints par « ; »
  --tempo BPM            tempo de l'hôte simulé (défaut {tempo}), qui joue depuis le temps 0
  --stopped              hôte à l'arrêt : le séquenceur tourne seul au tempo donné
  --character NOM|N      applique un personnage avant les --param (« geant » trouve « Géant »)
  --state FICHIER        charge un état sauvé (bloc d'état d'un hôte ou de --save-state)
  --save-state FICHIER   écrit l'état après le rendu
  --block N              taille des blocs (défaut {bloc})
  --bits 16|24|32f       format de sortie (défaut {bits})
  --list-params          liste les paramètres, leurs plages et leurs défauts
  --list-characters      liste les personnages
  -h, --help             affiche cette aide et quitte
  --version              affiche la version et quitte

Code de sortie : 0 si tout est rendu, 1 sur une erreur (un message d'une ligne sur l'erreur
standard) ou quand un fichier d'un lot échoue.
)").replace ("{tempo}", juce::String ((int) defauts.tempo))
   .replace ("{bloc}", juce::String (defauts.bloc))
   .replace ("{bits}", juce::String (defauts.bits));
    }

    juce::String texteVersion()
    {
        return juce::String ("ondrise-render ") + ONDRISE_VERSION + "\n";
    }

    Options lireOptions (const juce::StringArray& args)
    {
        Options o;
        o.taches = (int) std::max (1u, std::thread::hardware_concurrency());
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& a = args[i];
            if (a == "-o" || a == "--output")        o.sortie = fichier (suivant (args, i));
            else if (a == "--output-dir")            o.dossierSortie = fichier (suivant (args, i));
            else if (a == "-j" || a == "--jobs")     o.taches = (int) nombre (suivant (args, i), a);
            else if (a == "--param")                 o.reglages.add (suivant (args, i));
            else if (a == "--pattern")               o.motif = suivant (args, i);
            else if (a == "--tempo")                 o.tempo = nombre (suivant (args, i), "--tempo");
            else if (a == "--stopped")               o.arrete = true;
            else if (a == "--block")                 o.bloc = (int) nombre (suivant (args, i), "--block");
            else if (a == "--list-params")           o.listerParametres = true;
            else if (a == "--list-characters")       o.listerPersonnages = true;
            else if (a == "--character")             o.personnage = suivant (args, i);
            else if (a == "--state")                 o.etat = fichier (suivant (args, i));
            else if (a == "--save-state")            o.sauverEtat = fichier (suivant (args, i));
            else if (a == "--bits")
            {
                const auto b = suivant (args, i);
                if (b == "16")       o.bits = 16;
                else if (b == "24")  o.bits = 24;
                else if (b == "32f") o.bits = 32;
                else throw Erreur { "--bits : 16, 24 ou 32f, pas « "_u + b + " »"_u };
            }
            else if (a.startsWith ("-"))
                throw Erreur { "option inconnue : " + a };
            else
                o.entrees.add (fichier (a));
        }

        if (! o.listerParametres && ! o.listerPersonnages)
            verifier (o);
        return o;
    }
}
