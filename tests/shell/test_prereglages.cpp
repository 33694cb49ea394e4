#include "Vst3.h"
#include "shell/OndriseProcessor.h"
#include "shell/Personnages.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Ceux de la construction, ou ceux qu'un paquet a installés (ONDRISE_PREREGLAGES_VST3).
    juce::File dossierPrereglages()
    {
        const auto installe = juce::SystemStats::getEnvironmentVariable ("ONDRISE_PREREGLAGES_VST3", {});
        return juce::File (installe.isNotEmpty() ? installe : juce::String (ONDRISE_PREREGLAGES_VST3));
    }

    // L'état du composant tel que l'hôte le relit, sans la partie privée que JUCE ajoute derrière
    // le bloc du plug-in.
    juce::MemoryBlock etatDuComposant (juce::AudioPluginInstance& instance, size_t taille)
    {
        juce::MemoryBlock etat;
        instance.getStateInformation (etat);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (etat.getData(), (int) etat.getSize());
        juce::MemoryBlock composant;
        if (xml != nullptr)
            if (const auto* e = xml->getChildByName ("IComponent"))
                composant.fromBase64Encoding (e->getAllSubText());
        if (composant.getSize() > taille)
            composant.setSize (taille);
        return composant;
    }

    // Ce que fait un hôte quand on choisit un fichier .vstpreset : son état passe au composant, puis
    // au contrôleur.
    bool chargerPreset (juce::AudioPluginInstance& instance, const juce::MemoryBlock& fichier)
    {
        struct Visiteur : juce::ExtensionsVisitor
        {
            const juce::MemoryBlock& contenu;
            bool charge = false;
            explicit Visiteur (const juce::MemoryBlock& c) : contenu (c) {}
            void visitVST3Client (const VST3Client& client) override { charge = client.setPreset (contenu); }
        } visiteur (fichier);
        instance.getExtensions (visiteur);
        return visiteur.charge;
    }
}

// Chaque .vstpreset, chargé par un hôte dans une instance neuve du module, donne l'état qu'un clic
// sur le personnage donne : mêmes paramètres vus par l'hôte, même bloc d'état (motif compris).
TEST (Prereglages, ChaqueFichierVst3DonneLEtatDuPersonnage)
{
    const auto dossier = dossierPrereglages();
    EXPECT_EQ (dossier.getNumberOfChildFiles (juce::File::findFiles, "*.vstpreset"), nombrePersonnages) << dossier.getFullPathName();

    for (int i = 0; i < nombrePersonnages; ++i)
    {
        OndriseProcessor attendu;
        attendu.appliquerPersonnage (i);
        juce::MemoryBlock etatAttendu;
        attendu.getStateInformation (etatAttendu);
        const auto nom = attendu.nomPersonnage (i);

        juce::MemoryBlock fichier;
        ASSERT_TRUE (dossier.getChildFile (nom + ".vstpreset").loadFileAsData (fichier)) << nom;

        auto instance = chargerVst3();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (chargerPreset (*instance, fichier)) << nom;

        const auto& vus = instance->getParameters();
        const auto& voulus = attendu.getParameters();
        ASSERT_GE (vus.size(), voulus.size());
        const auto memesParametres = [&]
        {
            for (int k = 0; k < voulus.size(); ++k)
                if (std::abs (vus[k]->getValue() - voulus[k]->getValue()) > 1e-6f)
                    return false;
            return true;
        };
        EXPECT_TRUE (attendreLHote (memesParametres)) << nom;
        for (int k = 0; k < voulus.size(); ++k)
            EXPECT_FLOAT_EQ (vus[k]->getValue(), voulus[k]->getValue()) << nom << " " << voulus[k]->getName (64);

        EXPECT_EQ (etatDuComposant (*instance, etatAttendu.getSize()), etatAttendu) << nom;
    }
}

// Un fichier d'un autre plug-in (autre identifiant de classe) est refusé par l'hôte.
TEST (Prereglages, IdentifiantDeClasseVerifie)
{
    juce::MemoryBlock fichier;
    ASSERT_TRUE (dossierPrereglages().getChildFile ("Robot.vstpreset").loadFileAsData (fichier));
    static_cast<char*> (fichier.getData())[8 + 31] ^= 1;
    auto instance = chargerVst3();
    ASSERT_NE (instance, nullptr);
    EXPECT_FALSE (chargerPreset (*instance, fichier));
}
