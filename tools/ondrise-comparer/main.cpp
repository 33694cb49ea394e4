// ondrise-comparer : mesure l'écart entre deux rendus du même signal (par exemple Linux et Windows),
// ou l'image stéréo d'un rendu.
#include "Comparaison.h"
#include "ImageStereo.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace
{
    const char* const aide = R"(usage : ondrise-comparer A.wav B.wav [--identiques | --pic-max DB | --proches]
        ondrise-comparer --image A.wav

  Écrit une ligne : écart crête et efficace (dBFS), hauteur médiane (Hz), niveau efficace (dBFS) de
  chaque fichier et distance log-spectrale moyenne (dB).
  --identiques   échoue si un échantillon diffère
  --pic-max DB   échoue si l'écart crête dépasse DB dBFS
  --proches      échoue si les hauteurs s'écartent de plus de 5 cents, les niveaux de plus de
                 0,5 dB ou si la distance log-spectrale dépasse 1 dB
  --image        l'image stéréo d'un rendu : côté sur milieu (dB), corrélation des canaux,
                 équilibre gauche sur droite (dB) des trames voisées, médiane et extrêmes,
                 décalage de la droite (jusqu'à 1 ms) qui corrèle le mieux les canaux,
                 crête de chaque canal (dBFS)
)";

    // Les textes en UTF-8 : juce::String les lirait en ASCII.
    struct Erreur
    {
        Erreur (const char* texte, const juce::String& suite = {}) : message (juce::String::fromUTF8 (texte) + suite) {}
        juce::String message;
    };

    juce::AudioBuffer<float> lire (const juce::String& chemin, double& frequence)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const auto fichier = juce::File::getCurrentWorkingDirectory().getChildFile (chemin);
        std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (fichier));
        if (lecteur == nullptr)
            throw Erreur { "fichier illisible : ", chemin };
        if (lecteur->lengthInSamples <= 0 || lecteur->lengthInSamples > (1 << 28))
            throw Erreur { "longueur déraisonnable : ", chemin };
        juce::AudioBuffer<float> b ((int) lecteur->numChannels, (int) lecteur->lengthInSamples);
        lecteur->read (&b, 0, b.getNumSamples(), 0, true, true);
        frequence = lecteur->sampleRate;
        return b;
    }

    double dB (double lineaire) { return 20.0 * std::log10 (std::max (lineaire, 1.0e-12)); }

    std::vector<float> mono (const juce::AudioBuffer<float>& b)
    {
        std::vector<float> x ((size_t) b.getNumSamples(), 0.0f);
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                x[(size_t) i] += b.getSample (c, i) / (float) b.getNumChannels();
        return x;
    }

    int decrireImage (const juce::String& chemin)
    {
        double fs = 0.0;
        const auto b = lire (chemin, fs);
        if (b.getNumChannels() != 2)
            throw Erreur { "il faut deux canaux : ", chemin };
        const auto n = (std::size_t) b.getNumSamples();
        const auto* g = b.getReadPointer (0);
        const auto* d = b.getReadPointer (1);
        const auto i = image::mesurer (g, d, n);
        // Trames de 2048, à moins de 30 dB de la plus forte.
        auto e = image::equilibres (g, d, n, 2048, 30.0);
        std::sort (e.begin(), e.end());
        // Jusqu'à 1 ms de décalage entre les canaux.
        const auto decalage = image::meilleurDecalage (g, d, n, (int) (fs / 1000.0));
        std::cout << juce::String::formatted ("cote/milieu %.1f dB ; correlation %.3f ; equilibre %.2f dB (%.2f a %.2f, %d trames) ; "
                                              "decalage %d echantillons (correlation %.3f) ; crete %.1f / %.1f dBFS\n",
                                              i.coteSurMilieuDb, i.correlation,
                                              e.empty() ? 0.0 : e[e.size() / 2], e.empty() ? 0.0 : e.front(),
                                              e.empty() ? 0.0 : e.back(), (int) e.size(), decalage.echantillons, decalage.correlation,
                                              image::niveauCreteDb (g, n), image::niveauCreteDb (d, n));
        return 0;
    }

    int comparer (const juce::StringArray& args)
    {
        if (args.size() == 2 && args[0] == "--image")
            return decrireImage (args[1]);
        if (args.size() < 2 || args.contains ("--help") || args.contains ("-h"))
        {
            std::cout << aide;
            return args.size() < 2 ? 2 : 0;
        }
        enum class Exigence { aucune, identiques, picMax, proches } exigence = Exigence::aucune;
        double picMax = 0.0;
        for (int i = 2; i < args.size(); ++i)
        {
            if (args[i] == "--identiques")                          exigence = Exigence::identiques;
            else if (args[i] == "--proches")                        exigence = Exigence::proches;
            else if (args[i] == "--pic-max" && i + 1 < args.size()) { exigence = Exigence::picMax; picMax = args[++i].getDoubleValue(); }
            else throw Erreur { "option inconnue : ", args[i] };
        }

        double fsA = 0.0, fsB = 0.0;
        const auto a = lire (args[0], fsA), b = lire (args[1], fsB);
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples() || fsA != fsB)
            throw Erreur { "formats différents (canaux, longueur ou fréquence)" };

        double pic = 0.0, somme = 0.0;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                const auto e = (double) a.getSample (c, i) - (double) b.getSample (c, i);
                pic = std::max (pic, std::abs (e));
                somme += e * e;
            }
        const auto efficaceEcart = std::sqrt (somme / ((double) a.getNumSamples() * a.getNumChannels()));

        const auto m = comparaison::mesurer (mono (a), mono (b), fsA);
        const auto cents = 1200.0 * std::log2 (std::max (m.hauteurA, 1.0) / std::max (m.hauteurB, 1.0));
        std::cout << juce::String::formatted ("ecart crete %.1f dBFS, efficace %.1f dBFS ; hauteur %.2f / %.2f Hz (%.2f cents) ; "
                                              "niveau %.2f / %.2f dBFS ; distance log-spectrale %.3f dB\n",
                                              pic > 0.0 ? dB (pic) : -HUGE_VAL, efficaceEcart > 0.0 ? dB (efficaceEcart) : -HUGE_VAL,
                                              m.hauteurA, m.hauteurB, cents, m.niveauA, m.niveauB, m.distance);

        switch (exigence)
        {
            case Exigence::identiques: return pic == 0.0 ? 0 : 1;
            case Exigence::picMax:     return pic == 0.0 || dB (pic) <= picMax ? 0 : 1;
            case Exigence::proches:    return std::abs (cents) <= 5.0 && std::abs (m.niveauA - m.niveauB) <= 0.5 && m.distance <= 1.0 ? 0 : 1;
            case Exigence::aucune:     break;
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
        return comparer (args);
    }
    catch (const Erreur& e)
    {
        std::cerr << "ondrise-comparer : " << e.message.toStdString() << "\n";
        return 2;
    }
}
