// ondrise-attaques : le matériau des mesures d'attaques (clics sur une voyelle, sons tenus), la
// réponse aux clics de deux rendus, et la propreté d'un son harmonique transposé par le moteur.
#include "Attaques.h"
#include "Comparaison.h"

#include "engine/MoteurVoix.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
    const char* const aide = R"(usage : ondrise-attaques materiau DOSSIER
        ondrise-attaques clics AVEC.wav SANS.wav [--detail]
        ondrise-attaques grille [--f0 80,100,...] [--pitch -24,-23,...] [--formant F] [--detail]
        ondrise-attaques enveloppe ENTREE.wav RENDU.wav
        ondrise-attaques declenchements ENTREE.wav [--pitch P] [--formant F]

  materiau   écrit dans DOSSIER, en 48 kHz mono flottant : clics.wav (un clic de 0,8 toutes les
             0,25 s sur une voyelle « a » à 150 Hz 36 dB plus bas) et lit.wav (la voyelle seule),
             vibrato.wav (voyelle à 150 Hz, vibrato de 6 Hz, ±50 cents), tremolo.wav (voyelle à
             220 Hz, trémolo de 6 Hz, moitié de l'amplitude) : 3 s chacun
  clics      la réponse aux clics (AVEC − SANS) : médianes de la largeur à −20 dB (ms) et du
             pré-écho, efficace de 10 à 1 ms avant la crête sur les 2 ms autour (dB)
  grille     une voyelle « a » tenue, transposée par le moteur (mono, 48 kHz) : énergie hors de la
             grille des harmoniques de sortie (dB du total) et plus grand partiel hors grille
             (dB sous le plus fort harmonique), pour chaque fondamental et chaque hauteur ; puis le
             pire cas et la médiane
  declenchements  les attaques que le moteur détecte dans un fichier (mono ou stéréo lié, 48 kHz
             ou non), transposé de P demi-tons (7 par défaut) : leur nombre et leurs instants
  enveloppe  l'écart des enveloppes à long terme de deux rendus mono (tiers d'octave de 100 Hz
             à 8 kHz, trames voisées), niveau moyen retiré (dB efficaces)
)";

    struct Erreur
    {
        Erreur (const char* texte, const juce::String& suite = {}) : message (juce::String::fromUTF8 (texte) + suite) {}
        juce::String message;
    };

    std::vector<float> lireMono (const juce::String& chemin, double& frequence)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const auto fichier = juce::File::getCurrentWorkingDirectory().getChildFile (chemin);
        std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (fichier));
        if (lecteur == nullptr || lecteur->lengthInSamples <= 0 || lecteur->lengthInSamples > (1 << 28))
            throw Erreur { "fichier illisible : ", chemin };
        juce::AudioBuffer<float> b ((int) lecteur->numChannels, (int) lecteur->lengthInSamples);
        lecteur->read (&b, 0, b.getNumSamples(), 0, true, true);
        frequence = lecteur->sampleRate;
        std::vector<float> x ((size_t) b.getNumSamples(), 0.0f);
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                x[(size_t) i] += b.getSample (c, i) / (float) b.getNumChannels();
        return x;
    }

    void ecrire (const juce::File& fichier, const std::vector<float>& x)
    {
        fichier.deleteFile();
        auto flux = fichier.createOutputStream();
        if (flux == nullptr)
            throw Erreur { "impossible d'écrire ", fichier.getFullPathName() };
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> ecrivain (wav.createWriterFor (flux.get(), attaques::frequence, 1, 32, {}, 0));
        if (ecrivain == nullptr)
            throw Erreur { "impossible d'écrire ", fichier.getFullPathName() };
        flux.release();
        const float* canaux[] = { x.data() };
        ecrivain->writeFromFloatArrays (canaux, 1, (int) x.size());
    }

    int materiau (const juce::String& dossier)
    {
        const auto d = juce::File::getCurrentWorkingDirectory().getChildFile (dossier);
        d.createDirectory();
        const auto c = attaques::clics();
        ecrire (d.getChildFile ("clics.wav"), c.avec);
        ecrire (d.getChildFile ("lit.wav"), c.sans);
        const auto n = (int) c.sans.size();
        ecrire (d.getChildFile ("vibrato.wav"), attaques::voyelle ({ 150.0, 50.0, 6.0 }, n, 0.5));
        ecrire (d.getChildFile ("tremolo.wav"), attaques::voyelle ({ 220.0, 0.0, 6.0, 0.5, 6.0 }, n, 0.5));
        return 0;
    }

    int clics (const juce::StringArray& args)
    {
        double fsA = 0.0, fsB = 0.0;
        const auto avec = lireMono (args[1], fsA), sans = lireMono (args[2], fsB);
        if (fsA != fsB || avec.size() != sans.size())
            throw Erreur { "formats différents (longueur ou fréquence)" };
        const auto r = attaques::reponses (avec, sans, attaques::instantsDesClics ((int) avec.size(), fsA), fsA);
        if (args.contains ("--detail"))
            for (const auto& x : r)
                std::cout << juce::String::formatted ("clic a %.4f s : largeur %.2f ms ; pre-echo %.1f dB ; plancher %.1f dB\n",
                                                      x.crete / fsA, x.largeurMs, x.preEchoDb, x.plancherDb);
        const auto m = attaques::mediane (r);
        std::cout << juce::String::formatted ("largeur %.2f ms ; pre-echo %.1f dB ; %d clics ; plancher %.1f dB\n",
                                              m.largeurMs, m.preEchoDb, (int) r.size(), m.plancherDb);
        return 0;
    }

    std::vector<double> liste (const juce::String& texte)
    {
        std::vector<double> v;
        for (const auto& t : juce::StringArray::fromTokens (texte, ",", ""))
            v.push_back (t.getDoubleValue());
        return v;
    }

    // La voyelle à f0 passée dans le moteur ; la propreté lue sur 65536 échantillons après 0,5 s.
    attaques::Proprete transposer (double f0, double pitch, double formant)
    {
        constexpr int n = 1 << 16;
        const auto debut = (int) attaques::frequence / 2;
        auto x = attaques::voyelle ({ f0 }, debut + n + 4096, 0.5);
        MoteurVoix moteur;
        moteur.preparer (attaques::frequence, 1);
        Reglages r;
        r.pitch = (float) pitch;
        r.formant = (float) formant;
        const auto latence = moteur.latence();
        std::vector<float> y (x.size() + (size_t) latence, 0.0f);
        std::copy (x.begin(), x.end(), y.begin());
        for (size_t i = 0; i < y.size(); i += 512)
        {
            float* canaux[] = { y.data() + i };
            moteur.traiter (canaux, 1, (int) std::min<size_t> (512, y.size() - i), r, {});
        }
        return attaques::proprete (y, debut + latence, n, f0 * std::exp2 (pitch / 12.0));
    }

    int grille (const juce::StringArray& args)
    {
        std::vector<double> f0s { 80, 100, 120, 150, 180, 220, 260, 300, 350, 400 };
        std::vector<double> pitchs;
        for (int p = -24; p <= 24; ++p)
            pitchs.push_back (p);
        auto formant = 0.0;
        const auto detail = args.contains ("--detail");
        for (int i = 1; i + 1 < args.size(); ++i)
        {
            if (args[i] == "--f0")           f0s = liste (args[++i]);
            else if (args[i] == "--pitch")   pitchs = liste (args[++i]);
            else if (args[i] == "--formant") formant = args[++i].getDoubleValue();
        }

        std::vector<double> hors, partiels;
        auto pireHors = -300.0, pirePartiel = -300.0;
        juce::String casHors, casPartiel;
        for (const auto f0 : f0s)
            for (const auto p : pitchs)
            {
                const auto m = transposer (f0, p, formant);
                const auto cas = juce::String::formatted ("f0 %g Hz, pitch %+g", f0, p);
                if (detail)
                    std::cout << juce::String::formatted ("%-24s hors grille %6.1f dB ; partiel hors grille %6.1f dB a %7.1f Hz (harmonique le plus fort %6.1f Hz)\n",
                                                          cas.toRawUTF8(), m.horsGrilleDb, m.partielHorsGrilleDb,
                                                          m.frequencePartiel, m.harmoniquePlusFortHz);
                hors.push_back (m.horsGrilleDb);
                partiels.push_back (m.partielHorsGrilleDb);
                if (m.horsGrilleDb > pireHors)     { pireHors = m.horsGrilleDb; casHors = cas; }
                if (m.partielHorsGrilleDb > pirePartiel) { pirePartiel = m.partielHorsGrilleDb; casPartiel = cas; }
            }
        const auto med = [] (std::vector<double> v) { std::sort (v.begin(), v.end()); return v[v.size() / 2]; };
        int horsAuDela = 0, partielsAuDela = 0;
        for (size_t i = 0; i < hors.size(); ++i)
        {
            horsAuDela += hors[i] > -20.0 ? 1 : 0;
            partielsAuDela += partiels[i] > -20.0 ? 1 : 0;
        }
        std::cout << juce::String::formatted ("%d cas ; hors grille : pire %.1f dB (%s), mediane %.1f dB, %d au-dessus de -20 dB ; "
                                              "partiel hors grille : pire %.1f dB (%s), mediane %.1f dB, %d au-dessus de -20 dB\n",
                                              (int) hors.size(), pireHors, casHors.toRawUTF8(), med (hors), horsAuDela,
                                              pirePartiel, casPartiel.toRawUTF8(), med (partiels), partielsAuDela);
        return 0;
    }

    int enveloppe (const juce::StringArray& args)
    {
        double fsA = 0.0, fsB = 0.0;
        const auto a = lireMono (args[1], fsA), b = lireMono (args[2], fsB);
        if (fsA != fsB || a.size() != b.size())
            throw Erreur { "formats différents (longueur ou fréquence)" };
        std::cout << juce::String::formatted ("ecart d'enveloppe a long terme %.2f dB\n", comparaison::ecartEnveloppeLongTerme (a, b, fsA));
        return 0;
    }

    int declenchements (const juce::StringArray& args)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (args[1])));
        if (lecteur == nullptr || lecteur->lengthInSamples <= 0 || lecteur->lengthInSamples > (1 << 28))
            throw Erreur { "fichier illisible : ", args[1] };
        const auto canaux = std::min (2, (int) lecteur->numChannels);
        juce::AudioBuffer<float> b (canaux, (int) lecteur->lengthInSamples);
        lecteur->read (&b, 0, b.getNumSamples(), 0, true, canaux > 1);
        Reglages r;
        r.pitch = 7.0f;
        for (int i = 2; i + 1 < args.size(); ++i)
        {
            if (args[i] == "--pitch")        r.pitch = args[++i].getFloatValue();
            else if (args[i] == "--formant") r.formant = args[++i].getFloatValue();
        }
        MoteurVoix moteur;
        moteur.preparer (lecteur->sampleRate, canaux);
        const auto saut = moteur.latence() / 8;
        auto vues = 0;
        for (int debut = 0; debut < b.getNumSamples(); debut += saut)
        {
            const auto n = std::min (saut, b.getNumSamples() - debut);
            float* pointeurs[2] = { b.getWritePointer (0, debut), canaux > 1 ? b.getWritePointer (1, debut) : nullptr };
            moteur.traiter (pointeurs, canaux, n, r, {});
            if (moteur.attaquesSuivies() > vues)
            {
                vues = moteur.attaquesSuivies();
                // L'attaque est entrée dans le dernier saut de la trame.
                std::cout << juce::String::formatted ("attaque vers %.3f s\n", (debut + n - saut / 2) / lecteur->sampleRate);
            }
        }
        std::cout << vues << " attaques\n";
        return 0;
    }

    int lancer (const juce::StringArray& args)
    {
        if (args.size() >= 2 && args[0] == "declenchements")
            return declenchements (args);
        if (args.size() == 2 && args[0] == "materiau")
            return materiau (args[1]);
        if (args.size() >= 3 && args[0] == "clics")
            return clics (args);
        if (args.size() >= 1 && args[0] == "grille")
            return grille (args);
        if (args.size() == 3 && args[0] == "enveloppe")
            return enveloppe (args);
        std::cout << aide;
        return args.contains ("--help") || args.contains ("-h") ? 0 : 2;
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
    catch (const Erreur& e)
    {
        std::cerr << "ondrise-attaques : " << e.message.toStdString() << "\n";
        return 2;
    }
}
