#include "Attaques.h"
#include "shell/OndriseProcessor.h"
#include "shell/Personnages.h"

#include <gtest/gtest.h>

#include <cstring>

// Les personnages qui transposent gardent les clics au moins aussi nets que leur hauteur seule.
namespace
{
    constexpr double frequence = attaques::frequence;
    constexpr int bloc = 512;

    void regler (OndriseProcessor& p, const char* id, float valeur)
    {
        auto* parametre = p.parametres().getParameter (id);
        parametre->setValueNotifyingHost (parametre->convertTo0to1 (valeur));
    }

    // Rendu par blocs d'une voix mono posée sur les deux canaux, la latence retirée.
    std::vector<float> rendre (const std::vector<float>& x, int personnage, float pitch)
    {
        OndriseProcessor p;
        p.prepareToPlay (frequence, bloc);
        if (personnage >= 0)
        {
            p.appliquerPersonnage (personnage);
            // Le gate d'Arpège se rouvre à chaque pas, sur les clics mêmes : ouvert en grand.
            regler (p, "gate", 100.0f);
        }
        else
            regler (p, "pitch", pitch);
        const auto latence = (size_t) p.getLatencySamples();
        std::vector<float> y (x.size() + latence);
        juce::AudioBuffer<float> tampon (2, bloc);
        juce::MidiBuffer midi;
        for (size_t debut = 0; debut < y.size(); debut += bloc)
        {
            const auto taille = std::min ((size_t) bloc, y.size() - debut);
            tampon.setSize (2, (int) taille, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (size_t i = 0; i < taille; ++i)
                    tampon.setSample (c, (int) i, debut + i < x.size() ? x[debut + i] : 0.0f);
            p.processBlock (tampon, midi);
            std::copy (tampon.getReadPointer (0), tampon.getReadPointer (0) + taille, y.begin() + (long) debut);
        }
        y.erase (y.begin(), y.begin() + (long) latence);
        return y;
    }

    attaques::Reponse reponse (int personnage, float pitch)
    {
        static const auto c = attaques::clics();
        return attaques::mediane (attaques::reponses (rendre (c.avec, personnage, pitch), rendre (c.sans, personnage, pitch), c.instants));
    }

    int indice (const char* nom)
    {
        for (int i = 0; i < nombrePersonnages; ++i)
            if (std::strcmp (personnages()[(size_t) i].nom, nom) == 0)
                return i;
        return -1;
    }
}

// Chaque personnage qui transpose, face à sa hauteur seule : largeur sous 1 ms, pré-écho à 1 dB
// près ou mieux (les formants et l'anneau l'améliorent : −20,3 à −25,2 dB pour −20,0 à −21,1).
// Démon n'y est pas : sa saturation écrase la crête du clic (2,5 ms, −12,7 dB ; sans elle, 0,15 ms
// et −20,2 dB) ; ni Robot, dont la hauteur seule est nulle et ne passe pas par le chemin spectral.
TEST (AttaquesPersonnages, PasPiresQueLeurHauteurSeule)
{
    for (const auto& [nom, pitch] : { std::pair { "Minimoys", 8.0f }, std::pair { "Géant", -7.0f },
                                      std::pair { "Extraterrestre", 3.0f }, std::pair { "Accéléré", 5.0f },
                                      std::pair { "Ralenti", -5.0f } })
    {
        ASSERT_GE (indice (nom), 0) << nom;
        const auto personnage = reponse (indice (nom), 0.0f), seule = reponse (-1, pitch);
        EXPECT_LE (personnage.largeurMs, 1.0) << nom;
        EXPECT_LE (personnage.preEchoDb, seule.preEchoDb + 1.0) << nom;
    }
    // Arpège : ses notes (0, 7, 12) changent à chaque pas.
    const auto arpege = reponse (indice ("Arpège"), 0.0f);
    EXPECT_LE (arpege.largeurMs, 1.0);
    EXPECT_LE (arpege.preEchoDb, -17.0);
}
