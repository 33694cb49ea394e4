#include "Memoire.h"
#include "Voix.h"

#include <gtest/gtest.h>

#include <cstdlib>

// La mémoire du micro d'un lancement à l'autre : ses réglages et sa porte retenus, un fichier qui ne
// peut pas servir mis de côté tel quel, jamais un départ empêché.

namespace
{
    // Un $XDG_CONFIG_HOME à l'essai, le temps d'un test.
    struct ConfigurationDEssai
    {
        juce::TemporaryFile dossier;
        juce::String avant = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

        ConfigurationDEssai()
        {
            dossier.getFile().createDirectory();
            setenv ("XDG_CONFIG_HOME", dossier.getFile().getFullPathName().toRawUTF8(), 1);
        }
        ~ConfigurationDEssai()
        {
            dossier.getFile().deleteRecursively();
            setenv ("XDG_CONFIG_HOME", avant.toRawUTF8(), 1);
        }
    };

    float pitch (OndriseProcessor& p) { return p.parametres().getRawParameterValue ("pitch")->load(); }
}

TEST (MemoireMicro, ReglagesEtPorteRetenus)
{
    const ConfigurationDEssai configuration;
    for (const auto porte : { true, false })
    {
        {
            OndriseProcessor processeur;
            reglages::appliquerVoix (processeur, { {}, {}, { "pitch=5" } });
            micro::Memoire memoire ("Ondrise");
            memoire.retenir (processeur, porte);
        }
        OndriseProcessor relu;
        micro::Memoire memoire ("Ondrise");
        const auto r = memoire.relire (relu);
        EXPECT_EQ (r.porte, porte);
        EXPECT_TRUE (r.avis.isEmpty()) << r.avis;
        EXPECT_FLOAT_EQ (pitch (relu), 5.0f);
        // La porte n'est qu'au micro : l'état du processeur n'en garde rien.
        juce::MemoryBlock etat;
        relu.getStateInformation (etat);
        EXPECT_FALSE (etat.toString().contains ("microPorte"));
    }
    // Un autre nom, une autre mémoire.
    EXPECT_NE (micro::Memoire ("Ondrise 2").fichier(), micro::Memoire ("Ondrise").fichier());
    EXPECT_EQ (micro::Memoire ("Ondrise 2").fichier().getFileName(), "micro-Ondrise_2.etat");
}

TEST (MemoireMicro, FichierIllisibleMisDeCote)
{
    juce::MemoryBlock bon;
    {
        OndriseProcessor processeur;
        processeur.getStateInformation (bon);
    }
    struct Cas
    {
        const char* nom;
        juce::MemoryBlock contenu;
        bool dossier;
    };
    const Cas cas[] = {
        { "octets quelconques", juce::MemoryBlock ("\0\xffpas un etat", 14), false },
        { "état tronqué", juce::MemoryBlock (bon.getData(), bon.getSize() / 2), false },
        { "fichier vide", {}, false },
        { "un dossier à sa place", {}, true },
    };
    for (const auto& c : cas)
    {
        const ConfigurationDEssai configuration;
        micro::Memoire memoire ("Ondrise");
        const auto& f = memoire.fichier();
        ASSERT_TRUE (f.getParentDirectory().createDirectory());
        if (c.dossier)
            ASSERT_TRUE (f.getChildFile ("dedans").createDirectory());
        else if (c.contenu.isEmpty())
            ASSERT_TRUE (f.create());
        else
            ASSERT_TRUE (f.replaceWithData (c.contenu.getData(), c.contenu.getSize()));

        OndriseProcessor processeur;
        reglages::appliquerVoix (processeur, { {}, {}, { "pitch=-3" } });
        const auto relu = memoire.relire (processeur);
        // Les réglages de la ligne de commande (ou les défauts) restent ceux du processeur.
        EXPECT_FLOAT_EQ (pitch (processeur), -3.0f) << c.nom;
        const auto cotes = f.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "micro.illisible-*");
        ASSERT_EQ (cotes.size(), 1) << c.nom;
        EXPECT_TRUE (relu.avis.contains (cotes[0].getFullPathName())) << c.nom << " : " << relu.avis;
        EXPECT_FALSE (f.exists()) << c.nom;
        if (c.dossier)
            EXPECT_TRUE (cotes[0].getChildFile ("dedans").isDirectory()) << c.nom;
        else
        {
            juce::MemoryBlock garde;
            cotes[0].loadFileAsData (garde);
            EXPECT_EQ (garde, c.contenu) << c.nom;
        }
        // Et la mémoire reprend : le fichier suivant est écrit, lisible.
        ASSERT_TRUE (memoire.ecriturePermise()) << c.nom;
        memoire.retenir (processeur, true);
        OndriseProcessor ensuite;
        EXPECT_TRUE (micro::Memoire ("Ondrise").relire (ensuite).porte) << c.nom;
        EXPECT_FLOAT_EQ (pitch (ensuite), -3.0f) << c.nom;
    }
}
