// ondrise-comparer : mesure l'écart entre deux rendus du même signal (par exemple Linux et Windows),
// ou l'image stéréo d'un rendu.
#include "ImageStereo.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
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
                 décalage de la droite (jusqu'à 1 ms) qui corrèle le mieux les canaux
)";

    struct Erreur
    {
        juce::String message;
    };

    juce::AudioBuffer<float> lire (const juce::String& chemin, double& frequence)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const auto fichier = juce::File::getCurrentWorkingDirectory().getChildFile (chemin);
        std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (fichier));
        if (lecteur == nullptr)
            throw Erreur { "fichier illisible : " + chemin };
        if (lecteur->lengthInSamples <= 0 || lecteur->lengthInSamples > (1 << 28))
            throw Erreur { "longueur déraisonnable : " + chemin };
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

    double efficace (const std::vector<float>& x, size_t debut, size_t n)
    {
        double s = 0.0;
        for (size_t i = debut; i < debut + n; ++i)
            s += (double) x[i] * x[i];
        return std::sqrt (s / (double) std::max<size_t> (n, 1));
    }

    // Fondamental d'une trame par autocorrélation normalisée entre 60 et 1000 Hz ; absent si la
    // trame n'est pas voisée.
    std::optional<double> fondamental (const std::vector<float>& x, size_t debut, size_t n, double fs)
    {
        const auto tMin = (size_t) (fs / 1000.0), tMax = (size_t) (fs / 60.0);
        std::vector<double> r (tMax + 2, 0.0);
        for (size_t t = tMin - 1; t <= tMax + 1; ++t)
        {
            double s = 0.0, ea = 0.0, eb = 0.0;
            for (size_t i = debut; i + t < debut + n; ++i)
            {
                s += (double) x[i] * x[i + t];
                ea += (double) x[i] * x[i];
                eb += (double) x[i + t] * x[i + t];
            }
            r[t] = s / std::sqrt (std::max (ea * eb, 1.0e-30));
        }
        size_t meilleur = tMin;
        for (size_t t = tMin; t <= tMax; ++t)
            if (r[t] > r[meilleur])
                meilleur = t;
        if (r[meilleur] < 0.6)
            return std::nullopt;
        const auto a = r[meilleur - 1], b = r[meilleur], c = r[meilleur + 1];
        const auto d = a - 2.0 * b + c;
        const auto decalage = std::abs (d) > 1.0e-12 ? 0.5 * (a - c) / d : 0.0;
        return fs / ((double) meilleur + decalage);
    }

    struct Mesures
    {
        double hauteurA = 0.0, hauteurB = 0.0, niveauA = 0.0, niveauB = 0.0, distance = 0.0;
    };

    double mediane (std::vector<double> v)
    {
        if (v.empty())
            return 0.0;
        std::nth_element (v.begin(), v.begin() + (long) (v.size() / 2), v.end());
        return v[v.size() / 2];
    }

    Mesures mesurer (const std::vector<float>& a, const std::vector<float>& b, double fs)
    {
        Mesures m;
        m.niveauA = dB (efficace (a, 0, a.size()));
        m.niveauB = dB (efficace (b, 0, b.size()));

        constexpr int ordre = 11;
        constexpr size_t n = 1 << ordre, pas = n / 4;
        // Les trames où les deux signaux sont à moins de 40 dB de leur trame la plus forte.
        std::vector<double> eA, eB;
        for (size_t d = 0; d + n <= a.size(); d += pas)
        {
            eA.push_back (efficace (a, d, n));
            eB.push_back (efficace (b, d, n));
        }
        const auto maxA = eA.empty() ? 0.0 : *std::max_element (eA.begin(), eA.end());
        const auto maxB = eB.empty() ? 0.0 : *std::max_element (eB.begin(), eB.end());

        juce::dsp::FFT fft (ordre);
        std::vector<float> fenetre (n), ta (2 * n), tb (2 * n);
        for (size_t i = 0; i < n; ++i)
            fenetre[i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (double) n));

        std::vector<double> hA, hB;
        double sommeDistance = 0.0;
        int trames = 0;
        for (size_t k = 0; k < eA.size(); ++k)
        {
            if (eA[k] < maxA * 0.01 || eB[k] < maxB * 0.01)
                continue;
            const auto d = k * pas;
            if (auto f = fondamental (a, d, n, fs)) hA.push_back (*f);
            if (auto f = fondamental (b, d, n, fs)) hB.push_back (*f);

            std::fill (ta.begin(), ta.end(), 0.0f);
            std::fill (tb.begin(), tb.end(), 0.0f);
            for (size_t i = 0; i < n; ++i)
            {
                ta[i] = a[d + i] * fenetre[i];
                tb[i] = b[d + i] * fenetre[i];
            }
            fft.performFrequencyOnlyForwardTransform (ta.data());
            fft.performFrequencyOnlyForwardTransform (tb.data());
            // Plancher à −80 dB sous la plus forte des deux trames : le bruit de fond ne compte pas.
            const auto plancher = (double) std::max (*std::max_element (ta.begin(), ta.begin() + n / 2 + 1),
                                                     *std::max_element (tb.begin(), tb.begin() + n / 2 + 1)) * 1.0e-4;
            double s = 0.0;
            for (size_t i = 0; i <= n / 2; ++i)
            {
                const auto e = dB (ta[i] + plancher) - dB (tb[i] + plancher);
                s += e * e;
            }
            sommeDistance += std::sqrt (s / (double) (n / 2 + 1));
            ++trames;
        }
        m.hauteurA = mediane (hA);
        m.hauteurB = mediane (hB);
        m.distance = trames > 0 ? sommeDistance / trames : 0.0;
        return m;
    }

    int decrireImage (const juce::String& chemin)
    {
        double fs = 0.0;
        const auto b = lire (chemin, fs);
        if (b.getNumChannels() != 2)
            throw Erreur { "il faut deux canaux : " + chemin };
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
                                              "decalage %d echantillons (correlation %.3f)\n",
                                              i.coteSurMilieuDb, i.correlation,
                                              e.empty() ? 0.0 : e[e.size() / 2], e.empty() ? 0.0 : e.front(),
                                              e.empty() ? 0.0 : e.back(), (int) e.size(), decalage.echantillons, decalage.correlation);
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
            else throw Erreur { "option inconnue : " + args[i] };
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

        const auto m = mesurer (mono (a), mono (b), fsA);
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
