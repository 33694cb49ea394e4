/*
 * Turns the command line into an Options value and supplies the help and version texts.
 * lireOptions reads the arguments once, left to right, with a single index that options taking a
 * value push forward. Voice settings are only gathered here; main applies them later, over the
 * remembered ones. A refused argument throws Erreur, which main prints as one line before
 * returning 1.
 */
#include "Options.h"

#include "Erreur.h"

namespace micro
{
    using namespace reglages;

    juce::String texteAide()
    {
        // fromUTF8 is needed for the accents and guillemets. The literal is raw, so its line
        // breaks and indentation print exactly as typed. The delays it quotes are fixed text, not
        // computed from Traitement::latence(), and have to follow any change there.
        return juce::String::fromUTF8 (R"(usage : ondrise-micro [--entree NOM] [--character NOM|N] [--param ID=VALEUR]... [--state FICHIER]
                     [--nom NOM] [--porte on|off] [--sans-limiteur] [--ecoute [SORTIE]]

Un micro virtuel pour PipeWire : capte un micro (celui par défaut, ou --entree), le fait passer
dans le même processeur Ondrise qu'un hôte charge, et publie une source « Ondrise » que les
navigateurs, OBS et les logiciels de discussion listent parmi les micros. Mono ou stéréo, comme
le micro capté. Membre du réseau des instances : ondrise-chef et sa console web le montrent et
règlent sa voix en direct. Il se souvient de ses derniers réglages d'un lancement à l'autre
($XDG_CONFIG_HOME/ondrise/micro.etat, ou ~/.config/ondrise/micro.etat, écrit sans jamais laisser
un fichier à moitié écrit ; un fichier illisible est mis de côté, une ligne le dit, et le micro
part de ses défauts). Un seul micro de chaque nom : un second dit en une ligne que le premier
tourne et s'arrête.

Au départ, il écrit ce qu'il ajoute au chemin du micro, mesurable au niveau du graphe : le retard
du traitement (2048 échantillons à 48 kHz, 4096 à 96 kHz, 8192 à 192 kHz), plus les 48 du limiteur
(1 ms à 48 kHz) ; puis le quantum de PipeWire dès le premier cycle, et chaque fois qu'il change. La
voix sort sous −1 dBFS en crête vraie (limiteur suréchantillonné 4×, sans effet en dessous). Micro
débranché ou PipeWire relancé : une ligne au journal, et le son reprend quand le micro revient. Un
cycle de PipeWire passé sans que la source soit prête (la position de l'horloge du graphe saute) :
« décrochages : N depuis le départ », une ligne par seconde au plus. Ctrl-C ou SIGTERM l'arrêtent.

Options :
  --entree NOM           le micro à capter, par son nom PipeWire ou sa description
                         (pw-cli ls Node les montre) ; sans elle, le micro par défaut
  --character NOM|N      applique un personnage (« geant » trouve « Géant »)
  --param ID=VALEUR      règle un paramètre, comme il s'affiche ou dans ses unités (répétable) :
                         pitch=-3.5, pitch=−3,5 st, mix=50 %, sequence=on
  --state FICHIER        charge un état sauvé (bloc d'état d'un hôte, ou --save-state
                         d'ondrise-render)
  --sans-memoire         ne lit ni n'écrit les réglages retenus
  --nom NOM              le nom de la source (« Ondrise » sans elle) : un second micro
                         virtuel, avec sa propre mémoire
  --porte on|off         la porte : ferme la voix dans les silences (le seuil suit le bruit
                         de la pièce) ; retenue d'un lancement à l'autre, éteinte au départ
  --sans-limiteur        la voix telle que le processeur la rend, crêtes comprises
  --ecoute [SORTIE]      la voix transformée aussi dans une sortie (un casque), par son nom
                         PipeWire ou sa description ; sans nom, la sortie par défaut
  -h, --help             affiche cette aide et quitte
  --version              affiche la version et quitte

Ordre : les réglages retenus, puis --state, puis --character, puis les --param.

Code de sortie : 0 à l'arrêt demandé, 1 sur une erreur (un message d'une ligne sur l'erreur
standard : personnage ou micro inconnu, état illisible, PipeWire absent, un micro du même nom qui tourne).
)");
    }

    juce::String texteVersion()
    {
        return juce::String ("ondrise-micro ") + ONDRISE_VERSION + "\n";
    }

    Options lireOptions (const juce::StringArray& args)
    {
        Options o;
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& a = args[i];
            // Returns the argument after the current one and moves i onto it, so the loop does not
            // read that value as an option. a stays bound to the option itself, which lets the
            // error name it. With three arguments and i = 2, 3 >= 3 throws.
            const auto suivant = [&]
            {
                if (i + 1 >= args.size())
                    throw Erreur { "il manque une valeur après "_u + a };
                return args[++i];
            };
            // Repeating an option keeps its last value, except --param, whose values add up in
            // order. getChildFile leaves an absolute --state path as it is. --ecoute takes the
            // next argument only if it does not start with a dash: in « --ecoute --porte on », i
            // stays put and ecoute holds an empty string, the default output.
            if (a == "--entree")             o.entree = suivant();
            else if (a == "--character")     o.voix.personnage = suivant();
            else if (a == "--param")         o.voix.reglages.add (suivant());
            else if (a == "--state")         o.voix.etat = juce::File::getCurrentWorkingDirectory().getChildFile (suivant());
            else if (a == "--sans-memoire")  o.sansMemoire = true;
            else if (a == "--nom")           o.nom = suivant().trim();
            else if (a == "--sans-limiteur") o.limiteur = false;
            else if (a == "--porte")
            {
                const auto v = suivant().toLowerCase();
                if (v != "on" && v != "off")
                    throw Erreur { "--porte : on ou off, pas « "_u + v + " »"_u };
                // Sets the optional even for off, so main can tell it from an absent option and
                // override a remembered gate.
                o.porte = v == "on";
            }
            else if (a == "--ecoute")
                o.ecoute = i + 1 < args.size() && ! args[i + 1].startsWith ("-") ? args[++i] : juce::String();
            else
                throw Erreur { "option inconnue : "_u + a + " (voir --help)" };
        }
        // An empty entree alone means the default microphone; it is an error only when --entree
        // was written.
        if (o.entree.trim().isEmpty() && args.contains ("--entree"))
            throw Erreur { "--entree : un nom de micro attendu"_u };
        // nom starts as « Ondrise », so it is empty only after a blank --nom, such as two spaces
        // removed by trim.
        if (o.nom.isEmpty())
            throw Erreur { "--nom : un nom de source attendu"_u };
        return o;
    }
}
