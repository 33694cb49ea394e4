#include "shell/OndriseProcessor.h"
#include "shell/TexteMotif.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// Les octets rendus, figés : chaque cas (personnage ou combinaison d'effets, mono, paire
// identique ou paire distincte, à 44,1, 48 et 96 kHz) a l'empreinte que le code rendait quand la
// table a été écrite. Un changement qui ne devait rien changer au son se voit ici, à l'octet.
// Windows a sa propre table : ses fonctions mathématiques ne sont pas celles de la glibc.
// Une empreinte qui manque ou diffère est écrite telle qu'il faudrait la mettre dans la table.
namespace
{
    // La voix d'essai, faite de quatre opérations seulement (aucune fonction mathématique) :
    // les mêmes octets sur toutes les plates-formes.
    class VoixEssai
    {
    public:
        explicit VoixEssai (double sampleRate) : sr (sampleRate) {}

        float echantillon (int i)
        {
            const auto t = (double) i / sr;
            const auto bruit = hasard();
            if (t < 0.05 || (t >= 0.9 && t < 0.95) || (t >= 1.6 && t < 1.65))
                return 0.0f;
            if (i == (int) (0.6 * sr))
                return 0.5f;

            // Une dent de scie qui glisse, adoucie d'un pôle : des harmoniques qui bougent.
            const auto f0 = t < 0.9 ? 140.0 + 40.0 * t : t < 1.6 ? 220.0 - 20.0 * (t - 0.95) : 100.0 + 10.0 * (t - 1.65);
            phase += f0 / sr;
            if (phase >= 1.0)
                phase -= 1.0;
            doux += 0.3 * ((2.0 * phase - 1.0) - doux);
            auto x = 0.4 * doux;

            // Des consonnes : du souffle court.
            if ((t >= 0.4 && t < 0.44) || (t >= 0.8 && t < 0.84) || (t >= 1.3 && t < 1.34) || (t >= 1.9 && t < 1.94))
                x = 0.7 * x + 0.2 * bruit;
            return (float) x;
        }

    private:
        // Générateur congruentiel : −1..1.
        double hasard()
        {
            etat = etat * 6364136223846793005ull + 1442695040888963407ull;
            return (double) (etat >> 11) / (double) (1ull << 52) - 1.0;
        }

        double sr;
        double phase = 0.0, doux = 0.0;
        std::uint64_t etat = 1;
    };

    enum class Canaux { mono, identiques, distincts };

    std::vector<std::vector<float>> entree (Canaux canaux, double sampleRate)
    {
        // Assez long pour que le pas en Tape Stop (le quatrième, à la noire) soit entendu.
        const auto longueur = (int) (2.1 * sampleRate);
        VoixEssai voix (sampleRate);
        std::vector<float> gauche ((std::size_t) longueur);
        for (int i = 0; i < longueur; ++i)
            gauche[(std::size_t) i] = voix.echantillon (i);
        if (canaux == Canaux::mono)
            return { gauche };
        if (canaux == Canaux::identiques)
            return { gauche, gauche };

        // La droite 3 dB plus bas, retardée de 12 échantillons, avec un fond qui n'est qu'à elle.
        std::vector<float> droite ((std::size_t) longueur);
        std::uint64_t etat = 7;
        for (std::size_t i = 0; i < droite.size(); ++i)
        {
            etat = etat * 6364136223846793005ull + 1442695040888963407ull;
            const auto fond = 0.003 * ((double) (etat >> 11) / (double) (1ull << 52) - 1.0);
            droite[i] = (float) (0.7 * (i >= 12 ? (double) gauche[i - 12] : 0.0) + fond);
        }
        return { gauche, droite };
    }

    struct Reglage
    {
        const char* id;
        float valeur;
    };

    struct Cas
    {
        const char* nom;
        const char* personnage;   // nom affiché, UTF-8 ; nullptr : aucun
        std::vector<Reglage> reglages;
        const char* motif;
    };

    // Des notes, des pas muets et des Tape Start, sur cinq pas en triolets de triples croches.
    constexpr auto motifNotes =
        "1,3,0;1,-5,2;0,0,0;1,12,0;1,0,2;1,0,0;1,0,0;1,0,0;1,0,0;1,0,0;1,0,0;1,0,0;1,0,0;1,0,0;1,0,0;1,0,0";

    const std::vector<Cas>& tousLesCas()
    {
        static const std::vector<Cas> cas {
            { "normal", "Normal", {}, nullptr },
            { "minimoys", "Minimoys", {}, nullptr },
            { "geant", "Géant", {}, nullptr },
            { "robot", "Robot", {}, nullptr },
            { "extraterrestre", "Extraterrestre", {}, nullptr },
            { "sous-l-eau", "Sous l'eau", {}, nullptr },
            { "demon", "Démon", {}, nullptr },
            { "accelere", "Accéléré", {}, nullptr },
            { "ralenti", "Ralenti", {}, nullptr },
            { "arpege", "Arpège", {}, nullptr },
            { "stutter", "Stutter", {}, nullptr },
            { "tape-stop", "Tape Stop", {}, nullptr },
            { "quinte", nullptr, { { "pitch", 7 } }, nullptr },
            { "descente-formant", nullptr, { { "pitch", -7 }, { "formant", -5 } }, nullptr },
            { "formant", nullptr, { { "formant", 5 } }, nullptr },
            { "deux-octaves-bas", nullptr, { { "pitch", -24 } }, nullptr },
            { "deux-octaves-haut", nullptr, { { "pitch", 24 } }, nullptr },
            { "robot-seul", nullptr, { { "robot", 100 } }, nullptr },
            { "ring-mod", nullptr, { { "ring", 100 }, { "freqRing", 90 } }, nullptr },
            { "noye-ecrase", nullptr, { { "eau", 85 }, { "crush", 45 }, { "drive", 20 } }, nullptr },
            { "moitie-seche", nullptr, { { "mix", 50 }, { "sortie", -3 } }, nullptr },
            { "sequence-ternaire", nullptr,
              { { "sequence", 1 }, { "ternaire", 1 }, { "vitesse", 3 }, { "longueur", 5 }, { "gate", 40 }, { "douceur", 60 } },
              motifNotes },
            { "robot-en-notes", nullptr, { { "robot", 60 }, { "noteRobot", 50 }, { "sequence", 1 }, { "vitesse", 1 } }, motifNotes },
        };
        return cas;
    }

    int trouverPersonnage (const OndriseProcessor& p, const char* nom)
    {
        for (int i = 0;; ++i)
        {
            const auto n = p.nomPersonnage (i);
            if (n.isEmpty())
                return -1;
            if (n == juce::String::fromUTF8 (nom))
                return i;
        }
    }

    std::uint64_t fnv1a (std::uint64_t h, const void* donnees, std::size_t taille)
    {
        const auto* octets = static_cast<const unsigned char*> (donnees);
        for (std::size_t i = 0; i < taille; ++i)
            h = (h ^ octets[i]) * 0x100000001b3ull;
        return h;
    }

    // Rendu bloc par bloc, comme un hôte ; l'empreinte des sorties, canal après canal.
    std::uint64_t rendre (const Cas& cas, Canaux canaux, double sampleRate)
    {
        OndriseProcessor p;
        if (cas.personnage != nullptr)
        {
            const auto index = trouverPersonnage (p, cas.personnage);
            EXPECT_GE (index, 0) << cas.personnage;
            p.appliquerPersonnage (index);
        }
        for (const auto& r : cas.reglages)
        {
            auto* parametre = p.parametres().getParameter (r.id);
            EXPECT_NE (parametre, nullptr) << r.id;
            if (parametre != nullptr)
                parametre->setValueNotifyingHost (parametre->convertTo0to1 (r.valeur));
        }
        if (cas.motif != nullptr)
        {
            Motif motif {};
            EXPECT_TRUE (texteEnMotif (cas.motif, motif));
            p.reglerMotif (motif);
        }

        auto signal = entree (canaux, sampleRate);
        const auto nb = (int) signal.size();
        const auto longueur = (int) signal[0].size();
        const auto disposition = nb == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (disposition);
        layout.outputBuses.add (disposition);
        EXPECT_TRUE (p.setBusesLayout (layout));
        constexpr int bloc = 512;
        p.prepareToPlay (sampleRate, bloc);

        juce::AudioBuffer<float> tampon (nb, bloc);
        juce::MidiBuffer midi;
        for (int debut = 0; debut < longueur; debut += bloc)
        {
            const auto n = std::min (bloc, longueur - debut);
            tampon.setSize (nb, n, false, false, true);
            for (int c = 0; c < nb; ++c)
                tampon.copyFrom (c, 0, signal[(std::size_t) c].data() + debut, n);
            p.processBlock (tampon, midi);
            for (int c = 0; c < nb; ++c)
                std::copy (tampon.getReadPointer (c), tampon.getReadPointer (c) + n, signal[(std::size_t) c].data() + debut);
        }

        auto h = 0xcbf29ce484222325ull;
        for (const auto& canal : signal)
            h = fnv1a (h, canal.data(), canal.size() * sizeof (float));
        return h;
    }

    const char* nomCanaux (Canaux c)
    {
        return c == Canaux::mono ? "mono" : c == Canaux::identiques ? "identiques" : "distincts";
    }

    // Écrites par le code d'avant ; Linux et Windows.
    const std::map<std::string, std::uint64_t>& table()
    {
        static const std::map<std::string, std::uint64_t> t {
#if JUCE_WINDOWS
#include "empreintes-windows.inc"
#else
#include "empreintes-linux.inc"
#endif
        };
        return t;
    }
}

class Empreintes : public ::testing::TestWithParam<double> {};

TEST_P (Empreintes, OctetsRendusInchanges)
{
    const auto sampleRate = GetParam();
    for (const auto& cas : tousLesCas())
        for (auto canaux : { Canaux::mono, Canaux::identiques, Canaux::distincts })
        {
            const auto cle = std::string (cas.nom) + "/" + nomCanaux (canaux) + "/" + std::to_string ((int) sampleRate);
            const auto h = rendre (cas, canaux, sampleRate);
            const auto attendue = table().find (cle);
            char ligne[128];
            std::snprintf (ligne, sizeof (ligne), "{ \"%s\", 0x%016" PRIx64 "ull },", cle.c_str(), h);
            if (attendue == table().end())
                ADD_FAILURE() << "absente de la table : " << ligne;
            else
                EXPECT_EQ (attendue->second, h) << "rendu changé : " << ligne;
        }
}

INSTANTIATE_TEST_SUITE_P (Frequences, Empreintes, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& essai) { return std::to_string ((int) essai.param); });
