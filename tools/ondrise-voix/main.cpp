// ondrise-voix : les grilles de justesse d'Ondrise (voyelles, voyelles chantées, formant seul,
// sinusoïdes, attaques, voix enregistrées), face à Rubber Band R2 et R3 dans le même passage avec
// --pairs.
#include "Grilles.h"

#include <juce_core/juce_core.h>

#include <iostream>
#include <stdexcept>

namespace
{
    const char* const aide = R"(usage : ondrise-voix voyelles [--f0 80,100,...] [--pitch -12,...] [--voyelles aeiou]
        ondrise-voix chant [--f0 300,...] [--vibrato 50,100] [--souffle -50] [--pitch -12,...] [--voyelles aiu]
        ondrise-voix formants [--f0 ...] [--formant -6,...] [--voyelles aeiou]
        ondrise-voix tons [--frequences 60,100,...] [--pitch -24,...]
        ondrise-voix attaques [--f0 100,...] [--voyelles aiu] [--pitch -12,...] [--formant -4,4]
        ondrise-voix parole VOIX.wav... [--bandes] [--sans-recalage]
        ondrise-voix timbre VOIX.wav... [--pitch 3,5,7,-5,-7]
        ondrise-voix timbre [--f0 100,150] [--voyelles aiu] [--pitch 3,5,7,-5,-7]
  options communes : --pairs (Rubber Band R2 -F --realtime et R3 -F à côté d'Ondrise),
                     --detail (chaque cas), --fils N (4 par défaut)

  voyelles   voyelles harmoniques tenues (48 kHz, 1 s, crête −12 dBFS) transposées : la hauteur
             lue par YIN sur toute l'étendue d'une voix, en cents de la cible (25 au plus), et la
             perte du fondamental face au plus fort partiel par rapport à l'entrée (6 dB au plus)
  chant      voyelles chantées (48 kHz, 1 s, crête −12 dBFS, vibrato de ±cents à 5,5 Hz, souffle
             tant de dB sous les harmoniques) transposées : la part des trames voisées lues sur la
             note visée (à 50 cents près), 90 % au moins
  formants   hauteur nulle, formant seul : la hauteur lue reste celle de l'entrée (Ondrise seul)
  tons       sinusoïdes (−12 dBFS, 1 s), cible entre 50 Hz et 21,6 kHz : la cible est le plus fort
             partiel, à ±6 dB de l'entrée, et rien d'autre à moins de 30 dB d'elle
  attaques   un clic de 0,8 toutes les 0,25 s sur une voyelle 36 dB plus bas (3 s) : largeur à
             −20 dB (1 ms au plus) et pré-écho (−20 dB au plus), médianes des clics
  parole     écart d'enveloppe cepstrale à long terme à +7 (efficace et plus grande case),
             aller-retour +5/−5 (distance log-spectrale), part des trames voisées sur la note
             visée à −7, −5 et +5 (à 50 cents près) et part tombée une octave au-dessus ;
             --bandes : la même, une trame tous les 2,5 ms, lue sur la sortie entière, sur sa
             partie sous 1,5 kHz et sur celle au-dessus de 2,5 kHz (et l'entrée au-dessus de
             2,5 kHz, sur sa propre hauteur) ; --sans-recalage : les parts sur la note lues sur
             chaque rendu tel qu'il sort, sans le recalage des enveloppes d'énergie (±2 ms sur ces
             voix) : Ondrise retire sa latence, Rubber Band en ligne de commande la sienne
  timbre     l'écart d'enveloppe de parole, lissée en dB et en puissance, des voix transposées
             ou, sans fichier, des voyelles transposées et de la même voyelle refaite à la hauteur
             visée (« refaite ») ; --detail : l'écart en dB à quelques fréquences
)";

    std::vector<double> liste (const juce::String& texte)
    {
        std::vector<double> v;
        for (const auto& t : juce::StringArray::fromTokens (texte, ",", ""))
        {
            if (! t.trim().containsOnly ("+-0123456789.") || t.trim().isEmpty())
                throw std::invalid_argument ("liste de nombres attendue : " + texte.toStdString());
            v.push_back (t.getDoubleValue());
        }
        return v;
    }

    std::vector<double> deA (int bas, int haut, bool sansZero)
    {
        std::vector<double> v;
        for (int i = bas; i <= haut; ++i)
            if (i != 0 || ! sansZero)
                v.push_back (i);
        return v;
    }

    int lancer (const juce::StringArray& args)
    {
        if (args.isEmpty() || args.contains ("--help") || args.contains ("-h"))
        {
            std::cout << aide;
            return args.isEmpty() ? 2 : 0;
        }
        const auto grille = args[0];
        grilles::Options o;
        const auto timbre = grille == "timbre";
        o.f0s = grille == "attaques" ? std::vector<double> { 100, 150, 220, 300, 400 }
              : timbre ? std::vector<double> { 100, 150 }
              : grille == "chant" ? std::vector<double> { 300, 400, 520, 660, 800, 1000 }
                                  : std::vector<double> { 80, 100, 120, 150, 200, 250, 330, 400, 520, 660, 800, 1000 };
        o.voyelles = grille == "attaques" || grille == "chant" || timbre ? "aiu" : "aeiou";
        o.pitchs = grille == "tons" ? deA (-24, 24, true)
                 : grille == "attaques" || grille == "chant" ? std::vector<double> { -12, -7, -5, -3, 3, 5, 7, 12 }
                 : timbre ? std::vector<double> { 3, 5, 7, -5, -7 } : deA (-12, 12, true);
        o.formants = grille == "attaques" ? std::vector<double> { -4, 4 } : deA (-6, 6, true);
        o.frequences = { 60, 100, 180, 220, 330, 440, 700, 1000, 1500, 2200, 3100, 5000, 8000 };
        std::vector<std::string> fichiers;
        for (int i = 1; i < args.size(); ++i)
        {
            const auto valeur = [&] { if (i + 1 >= args.size()) throw std::invalid_argument ("valeur manquante après " + args[i].toStdString()); return args[++i]; };
            if (args[i] == "--f0")               o.f0s = liste (valeur());
            else if (args[i] == "--pitch")       o.pitchs = liste (valeur());
            else if (args[i] == "--formant")     o.formants = liste (valeur());
            else if (args[i] == "--frequences")  o.frequences = liste (valeur());
            else if (args[i] == "--vibrato")     o.vibratos = liste (valeur());
            else if (args[i] == "--souffle")     o.souffleDb = liste (valeur()).at (0);
            else if (args[i] == "--voyelles")    o.voyelles = valeur().toStdString();
            else if (args[i] == "--fils")        o.fils = std::max (1, valeur().getIntValue());
            else if (args[i] == "--detail")      o.detail = true;
            else if (args[i] == "--bandes" && grille == "parole") o.bandes = true;
            else if (args[i] == "--sans-recalage" && grille == "parole") o.recaler = false;
            else if (args[i] == "--pairs")       o.rendus = { rendus::Rendu::ondrise, rendus::Rendu::r2, rendus::Rendu::r3 };
            else if ((grille == "parole" || timbre) && ! args[i].startsWith ("--")) fichiers.push_back (args[i].toStdString());
            else throw std::invalid_argument ("option inconnue : " + args[i].toStdString());
        }
        if (o.voyelles.find_first_not_of ("aeiou") != std::string::npos || o.voyelles.empty())
            throw std::invalid_argument ("voyelles parmi a, e, i, o, u");
        const auto dans = [] (const std::vector<double>& v, double bas, double haut, const char* quoi)
        {
            for (const auto x : v)
                if (! (x >= bas && x <= haut))
                    throw std::invalid_argument (std::string (quoi) + " hors de " + juce::String (bas).toStdString() + " … "
                                                 + juce::String (haut).toStdString());
        };
        dans (o.f0s, 20.0, 4000.0, "--f0");
        dans (o.frequences, 20.0, 21600.0, "--frequences");
        dans (o.pitchs, -48.0, 48.0, "--pitch");
        dans (o.formants, -48.0, 48.0, "--formant");
        dans (o.vibratos, 0.0, 600.0, "--vibrato");
        dans ({ o.souffleDb }, -200.0, 0.0, "--souffle");
        o.fils = std::min (o.fils, 64);
        if (o.rendus.size() > 1 && ! rendus::rubberBandPresent())
            throw std::runtime_error ("rubberband introuvable (apt-get install rubberband-cli)");

        if (grille == "voyelles")       grilles::voyelles (o);
        else if (grille == "chant")     grilles::chant (o);
        else if (grille == "formants")  grilles::formants (o);
        else if (grille == "tons")      grilles::tons (o);
        else if (grille == "attaques")  grilles::attaques (o);
        else if (grille == "parole" && ! fichiers.empty()) grilles::parole (o, fichiers);
        else if (timbre)                grilles::timbre (o, fichiers);
        else
        {
            std::cerr << aide;
            return 2;
        }
        return 0;
    }
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    try
    {
        return lancer (args);
    }
    catch (const std::exception& e)
    {
        std::cerr << "ondrise-voix : " << e.what() << "\n";
        return 2;
    }
}
