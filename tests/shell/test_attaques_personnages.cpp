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

    // Rendu par blocs d'une voix mono posée sur les deux canaux, la latence retirée. sansDrive :
    // le personnage sans sa saturation.
    std::vector<float> rendre (const std::vector<float>& x, int personnage, float pitch, bool sansDrive)
    {
        OndriseProcessor p;
        p.prepareToPlay (frequence, bloc);
        if (personnage >= 0)
        {
            p.appliquerPersonnage (personnage);
            // Le gate d'Arpège se rouvre à chaque pas, sur les clics mêmes : ouvert en grand.
            regler (p, "gate", 100.0f);
            if (sansDrive)
                regler (p, "drive", 0.0f);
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

    attaques::Reponse reponse (int personnage, float pitch, bool sansDrive = false)
    {
        static const auto c = attaques::clics();
        return attaques::mediane (attaques::reponses (rendre (c.avec, personnage, pitch, sansDrive),
                                                      rendre (c.sans, personnage, pitch, sansDrive), c.instants));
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
// près ou mieux (les formants et l'anneau l'améliorent : −23,8 à −28,2 dB pour −22,4 à −24,4 dB).
// Démon n'y est qu'une fois sa saturation ôtée : elle (drive 45 %) écrase la crête du clic, et le
// reste pèse plus face à elle (0,81 ms, −17,7 dB ; sans le drive, 0,19 ms et −23,6 dB, pour
// −23,3 dB à sa hauteur seule). Robot n'y est pas : sa hauteur seule est nulle et ne passe pas par
// le chemin spectral ; sa porteuse est son propre oscillateur, sans attaque à suivre, et à β = 1 il
// n'y a rien à remettre en phase (0,62 ms, −13,6 dB, comme avant).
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
    EXPECT_LE (arpege.preEchoDb, -20.0);

    // Démon sans sa saturation, face à sa hauteur seule (−12).
    ASSERT_GE (indice ("Démon"), 0);
    const auto demon = reponse (indice ("Démon"), 0.0f, true), seule = reponse (-1, -12.0f);
    EXPECT_LE (demon.largeurMs, 1.0);
    EXPECT_LE (demon.preEchoDb, seule.preEchoDb + 1.0);
}
