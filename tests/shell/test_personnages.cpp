#include "shell/OndriseProcessor.h"
#include "shell/Personnages.h"
#include "shell/TexteMotif.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    float reel (OndriseProcessor& p, const char* id)
    {
        const auto* parametre = p.parametres().getParameter (id);
        return parametre->convertFrom0to1 (parametre->getValue());
    }

    void regler (OndriseProcessor& p, const char* id, float valeur)
    {
        auto* parametre = p.parametres().getParameter (id);
        parametre->setValueNotifyingHost (parametre->convertTo0to1 (valeur));
    }

    struct Ligne
    {
        const char* nom;
        float pitch, formant, robot, noteRobot, ring, freqRing, drive, crush, eau, sequence, vitesse, ternaire,
              longueur, gate, douceur;
        const char* motif;   // nullptr : le motif en place est gardé
    };

    // La table des personnages, recopiée telle qu'elle doit être.
    const Ligne lignes[] = {
        { "Normal", 0, 0, 0, 45, 0, 300, 0, 0, 0, 0, 2, 0, 16, 75, 20, nullptr },
        { "Minimoys", 8, 6, 0, 45, 0, 300, 0, 0, 0, 0, 2, 0, 16, 75, 20, nullptr },
        { "Géant", -7, -6, 0, 45, 0, 300, 0, 0, 0, 0, 2, 0, 16, 75, 20, nullptr },
        { "Robot", 0, 0, 100, 45, 0, 300, 0, 15, 0, 0, 2, 0, 16, 75, 20, nullptr },
        { "Extraterrestre", 3, -4, 0, 45, 55, 380, 0, 0, 0, 0, 2, 0, 16, 75, 20, nullptr },
        { "Sous l'eau", 0, 0, 0, 45, 0, 300, 0, 0, 85, 0, 2, 0, 16, 75, 20, nullptr },
        { "Démon", -12, -3, 0, 45, 0, 300, 45, 0, 0, 0, 2, 0, 16, 75, 20, nullptr },
        { "Accéléré", 5, 5, 0, 45, 0, 300, 0, 0, 0, 0, 2, 0, 16, 75, 20, nullptr },
        { "Ralenti", -5, -5, 0, 45, 0, 300, 0, 0, 0, 0, 2, 0, 16, 75, 20, nullptr },
        { "Arpège", 0, 0, 0, 45, 0, 300, 0, 0, 0, 1, 2, 0, 16, 75, 15,
          "1,0,0;1,7,0;1,12,0;1,7,0;1,0,0;1,7,0;1,12,0;1,12,0;1,0,0;1,7,0;1,12,0;1,7,0;1,0,0;1,5,0;1,12,0;1,7,0" },
        { "Stutter", 0, 0, 0, 45, 0, 300, 0, 0, 0, 1, 2, 0, 16, 55, 5,
          "1,0,0;1,0,0;0,0,0;1,0,0;1,0,0;0,0,0;1,0,0;1,0,0;1,0,0;1,0,0;0,0,0;1,0,0;0,0,0;1,0,0;1,0,0;1,0,0" },
        { "Tape Stop", 0, 0, 0, 45, 0, 300, 0, 0, 0, 1, 0, 0, 16, 100, 10,
          "1,0,0;1,0,0;1,0,0;1,0,1;1,0,0;1,0,0;1,0,0;1,0,1;1,0,0;1,0,0;1,0,0;1,0,1;1,0,0;1,0,0;1,0,0;1,0,1" },
    };
    static_assert (std::size (lignes) == nombrePersonnages);

    const Ligne& ligne (const char* nom) { return lignes[indicePersonnage (nom)]; }

    const char* const ordre[] = { "pitch", "formant", "robot", "noteRobot", "ring", "freqRing", "drive", "crush",
                                  "eau", "sequence", "vitesse", "ternaire", "longueur", "gate", "douceur" };

    // Compte les gestes vus par un hôte qui écoute.
    struct Hote : juce::AudioProcessorListener
    {
        std::vector<std::string> evenements;
        juce::AudioProcessor* processeur = nullptr;

        std::string id (int index) const
        {
            return dynamic_cast<juce::RangedAudioParameter*> (processeur->getParameters()[index])->getParameterID().toStdString();
        }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { evenements.push_back ("debut " + id (i)); }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override     { evenements.push_back ("valeur " + id (i)); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override   { evenements.push_back ("fin " + id (i)); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };
}

TEST (Personnages, NomsEtDescriptions)
{
    OndriseProcessor p;
    for (int i = 0; i < nombrePersonnages; ++i)
        EXPECT_EQ (p.nomPersonnage (i), juce::String::fromUTF8 (lignes[i].nom));
    EXPECT_EQ (p.descriptionPersonnage (0), juce::String::fromUTF8 ("Tout à zéro : la voix telle quelle."));
    EXPECT_EQ (p.descriptionPersonnage (11), juce::String::fromUTF8 ("À la fin de chaque mesure, la voix freine comme une bande qu'on arrête."));
    for (const int hors : { -1, nombrePersonnages, 1000, std::numeric_limits<int>::min() })
    {
        EXPECT_EQ (p.nomPersonnage (hors), "");
        EXPECT_EQ (p.descriptionPersonnage (hors), "");
    }
}

TEST (Personnages, ChaqueLigneAppliqueeEtReconnue)
{
    for (int i = 0; i < nombrePersonnages; ++i)
    {
        SCOPED_TRACE (lignes[i].nom);
        OndriseProcessor p;
        regler (p, "mix", 37.0f);
        regler (p, "sortie", -4.5f);
        p.reglerPas (0, { false, -3, 1 });
        const auto motifAvant = p.lireMotif();

        p.appliquerPersonnage (i);

        const auto& l = lignes[i];
        const float attendus[] = { l.pitch, l.formant, l.robot, l.noteRobot, l.ring, l.freqRing, l.drive, l.crush,
                                   l.eau, l.sequence, l.vitesse, l.ternaire, l.longueur, l.gate, l.douceur };
        for (size_t k = 0; k < std::size (ordre); ++k)
            EXPECT_NEAR (reel (p, ordre[k]), attendus[k], 1e-3f) << ordre[k];
        EXPECT_NEAR (reel (p, "mix"), 37.0f, 1e-3f);
        EXPECT_NEAR (reel (p, "sortie"), -4.5f, 1e-3f);

        if (l.motif != nullptr)
            EXPECT_EQ (motifEnTexte (p.lireMotif()), l.motif);
        else
            EXPECT_EQ (p.lireMotif(), motifAvant);
        EXPECT_EQ (p.parametres().state.getProperty ("pas").toString().toStdString(), motifEnTexte (p.lireMotif()));

        EXPECT_EQ (p.personnageActuel(), i);
    }
}

TEST (Personnages, CasLimitesDeLaReconnaissance)
{
    {
        OndriseProcessor p;
        EXPECT_EQ (p.personnageActuel(), indicePersonnage ("Normal"));
        regler (p, "noteRobot", 60.0f);
        EXPECT_EQ (p.personnageActuel(), indicePersonnage ("Normal")) << "noteRobot ignorée quand robot vaut 0";
        regler (p, "pitch", 8.0f);
        regler (p, "formant", 6.0f);
        EXPECT_EQ (p.personnageActuel(), indicePersonnage ("Minimoys")) << "Minimoys réglé à la main";
        regler (p, "pitch", 8.2f);
        EXPECT_EQ (p.personnageActuel(), -1);
    }
    {
        OndriseProcessor p;
        p.appliquerPersonnage (indicePersonnage ("Arpège"));
        regler (p, "gate", 20.0f);
        regler (p, "longueur", 3.0f);
        regler (p, "douceur", 90.0f);
        regler (p, "mix", 10.0f);
        EXPECT_EQ (p.personnageActuel(), indicePersonnage ("Arpège")) << "gate, longueur, douceur et mix ne comptent pas";
        auto pas = p.lireMotif()[5];
        pas.note = 6;
        p.reglerPas (5, pas);
        EXPECT_EQ (p.personnageActuel(), -1) << "un pas changé";
    }
    {
        OndriseProcessor p;
        p.appliquerPersonnage (indicePersonnage ("Arpège"));
        p.appliquerPersonnage (indicePersonnage ("Normal"));
        EXPECT_EQ (motifEnTexte (p.lireMotif()), ligne ("Arpège").motif) << "Normal garde le motif";
        EXPECT_FALSE (p.lireReglages().sequence);
        EXPECT_EQ (p.personnageActuel(), indicePersonnage ("Normal"));
    }
    {
        OndriseProcessor p;
        p.appliquerPersonnage (indicePersonnage ("Extraterrestre"));
        regler (p, "freqRing", 400.0f);
        EXPECT_EQ (p.personnageActuel(), -1) << "freqRing comparée quand ring est engagé";
        p.appliquerPersonnage (indicePersonnage ("Robot"));
        regler (p, "noteRobot", 46.0f);
        EXPECT_EQ (p.personnageActuel(), -1) << "noteRobot comparée quand robot est engagé";
    }
}

TEST (Personnages, HorsTableNeFaitRien)
{
    OndriseProcessor p;
    regler (p, "pitch", 3.0f);
    for (const int hors : { -1, nombrePersonnages, std::numeric_limits<int>::max() })
    {
        p.appliquerPersonnage (hors);
        EXPECT_NEAR (reel (p, "pitch"), 3.0f, 1e-4f);
    }
}

// Un geste complet par paramètre, dans l'ordre, vu par un hôte qui écoute.
TEST (Personnages, UnGesteParParametre)
{
    OndriseProcessor p;
    Hote hote;
    hote.processeur = &p;
    p.addListener (&hote);
    p.appliquerPersonnage (indicePersonnage ("Tape Stop"));
    p.removeListener (&hote);

    std::vector<std::string> attendus;
    for (const auto* id : ordre)
        for (const auto* quoi : { "debut ", "valeur ", "fin " })
            attendus.push_back (quoi + std::string (id));

    // un paramètre déjà à sa valeur ne notifie pas de changement, mais son geste a lieu
    std::vector<std::string> gestes;
    for (const auto& e : hote.evenements)
        if (e.rfind ("valeur ", 0) != 0)
            gestes.push_back (e);
    std::vector<std::string> gestesAttendus;
    for (const auto& e : attendus)
        if (e.rfind ("valeur ", 0) != 0)
            gestesAttendus.push_back (e);
    EXPECT_EQ (gestes, gestesAttendus);
}

// Un écart nomme un paramètre qu'un personnage règle, une fois, avec une valeur qui n'est pas son défaut.
TEST (Personnages, EcartsBienFormes)
{
    for (const auto& p : personnages())
    {
        SCOPED_TRACE (p.nom);
        std::set<std::string> vus;
        for (const auto& e : p.ecarts)
        {
            const auto k = indiceParametre (e.id);
            ASSERT_GE (k, 0) << e.id;
            const auto& d = tableParametres()[(size_t) k];
            EXPECT_NE (d.personnage, DansPersonnage::non) << e.id;
            EXPECT_NE (e.valeur, d.defaut) << e.id;
            EXPECT_GE (e.valeur, d.min) << e.id;
            EXPECT_LE (e.valeur, d.max) << e.id;
            EXPECT_TRUE (vus.insert (e.id).second) << e.id << " deux fois";
        }
        EXPECT_EQ (p.motif != nullptr, p.valeur (descriptionParametre ("sequence")) > 0.5f);
    }
}
