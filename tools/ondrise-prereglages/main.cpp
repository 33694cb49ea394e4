// ondrise-prereglages : écrit les personnages en préréglages, à la construction, depuis la
// table des personnages et l'état que le plug-in lui-même sauve après avoir appliqué chacun.
//   ondrise-prereglages [--vst3 DOSSIER] [--lv2 PAQUET.lv2]
#include "PresetVst3.h"
#include "PresetsLv2.h"

#include "shell/OndriseProcessor.h"
#include "shell/Personnages.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    struct Erreur
    {
        juce::String message;
    };

    // « Sous l'eau » → « sous-l-eau » : le nom d'un préréglage dans une URI.
    juce::String identifiant (const juce::String& nom)
    {
        static const juce::String avec = juce::String::fromUTF8 ("àâäçéèêëîïôöùûüÿ");
        static const juce::String sans = "aaaceeeeiioouuuy";
        juce::String resultat;
        for (const auto c : nom.toLowerCase())
        {
            const auto index = avec.indexOfChar (c);
            const auto ascii = index >= 0 ? sans[index] : c;
            resultat += juce::CharacterFunctions::isLetterOrDigit (ascii) && ascii < 128 ? juce::String::charToString (ascii)
                                                                                        : juce::String ("-");
        }
        return resultat;
    }

    juce::Array<presetsLv2::Preset> personnagesEnPresets()
    {
        juce::Array<presetsLv2::Preset> presets;
        for (int i = 0; i < nombrePersonnages; ++i)
        {
            OndriseProcessor processeur;
            processeur.appliquerPersonnage (i);
            presetsLv2::Preset p { processeur.nomPersonnage (i), processeur.descriptionPersonnage (i),
                                   identifiant (processeur.nomPersonnage (i)), {} };
            processeur.getStateInformation (p.etat);
            presets.add (p);
        }
        return presets;
    }

    // Écrit à côté puis remplace : jamais de fichier à moitié écrit.
    void ecrire (const juce::File& fichier, const void* donnees, size_t taille)
    {
        juce::TemporaryFile temporaire (fichier);
        if (! temporaire.getFile().replaceWithData (donnees, taille) || ! temporaire.overwriteTargetFileWithTemporary())
            throw Erreur { "écriture impossible : " + fichier.getFullPathName() };
    }

    void ecrire (const juce::File& fichier, const juce::String& texte)
    {
        ecrire (fichier, texte.toRawUTF8(), texte.getNumBytesAsUTF8());
    }

    void ecrireVst3 (const juce::File& dossier, const juce::Array<presetsLv2::Preset>& presets)
    {
        if (! dossier.createDirectory())
            throw Erreur { "dossier impossible à créer : " + dossier.getFullPathName() };
        for (const auto& p : presets)
        {
            const auto bloc = presetVst3::fichier (p.etat);
            ecrire (dossier.getChildFile (p.nom + ".vstpreset"), bloc.getData(), bloc.getSize());
        }
    }

    void ecrireLv2 (const juce::File& paquet, const juce::Array<presetsLv2::Preset>& presets)
    {
        const auto manifeste = paquet.getChildFile ("manifest.ttl");
        if (! manifeste.existsAsFile())
            throw Erreur { "pas de manifest.ttl dans " + paquet.getFullPathName() };
        ecrire (paquet.getChildFile ("presets.ttl"), presetsLv2::presetsTtl (presets));
        ecrire (manifeste, presetsLv2::manifeste (manifeste.loadFileAsString(), presets));
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        juce::File vst3, lv2;
        for (int i = 1; i < argc; ++i)
        {
            const juce::String option (argv[i]);
            if ((option == "--vst3" || option == "--lv2") && i + 1 < argc)
                (option == "--vst3" ? vst3 : lv2) = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[++i]));
            else
                throw Erreur { "usage : ondrise-prereglages [--vst3 DOSSIER] [--lv2 PAQUET.lv2]" };
        }

        const auto presets = personnagesEnPresets();
        if (vst3 != juce::File())
            ecrireVst3 (vst3, presets);
        if (lv2 != juce::File())
            ecrireLv2 (lv2, presets);
        return 0;
    }
    catch (const Erreur& e)
    {
        std::cerr << "ondrise-prereglages : " << e.message << "\n";
        return 1;
    }
}
