#include "Captures.h"

#include "editor/OndriseEditor.h"
#include "shell/OndriseProcessor.h"
#include "shell/Personnages.h"

namespace captures
{
    namespace
    {
        constexpr int pasVise = 5;
        constexpr double frequenceDemo = 48000.0;
        constexpr int tailleBloc = 256;
        constexpr int blocsMax = 4000;

        void regler (OndriseProcessor& processeur, const char* id, float valeur)
        {
            auto* p = processeur.parametres().getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (valeur));
        }
    }

    void preparerEtatDemo (OndriseProcessor& processeur)
    {
        processeur.setRateAndBufferSizeDetails (frequenceDemo, tailleBloc);
        processeur.prepareToPlay (frequenceDemo, tailleBloc);
        processeur.appliquerPersonnage (indicePersonnage ("Arpège"));

        // Réglages que la correspondance du personnage ne compare pas : il reste choisi.
        regler (processeur, "longueur", 12.0f);
        regler (processeur, "mix", 80.0f);
        regler (processeur, "sortie", -1.5f);
        regler (processeur, "noteRobot", 57.0f);

        juce::AudioBuffer<float> bloc (2, tailleBloc);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocsMax && processeur.moteurVoix().pasCourant() != pasVise; ++i)
        {
            bloc.clear();
            processeur.processBlock (bloc, midi);
        }
    }

    juce::Image rendre (OndriseEditor& editeur, bool sombre, float echelle)
    {
        editeur.appliquerTheme (sombre);
        editeur.rafraichir();
        return editeur.createComponentSnapshot (editeur.getLocalBounds(), true, echelle);
    }

    juce::Array<juce::File> ecrireCaptures (const juce::File& dossier)
    {
        OndriseProcessor processeur;
        preparerEtatDemo (processeur);

        juce::Array<juce::File> ecrits;
        {
            OndriseEditor editeur (processeur);
            const auto themeSysteme = editeur.suiviTheme().sombre;

            for (const auto sombre : { true, false })
            {
                for (const auto echelle : { 1, 2 })
                {
                    const auto nom = juce::String ("fenetre-") + (sombre ? "sombre" : "claire")
                                   + (echelle == 2 ? "@2x" : "") + ".png";
                    const auto fichier = dossier.getChildFile (nom);
                    const auto image = rendre (editeur, sombre, (float) echelle);

                    fichier.deleteFile();
                    juce::FileOutputStream sortie (fichier);
                    juce::PNGImageFormat png;
                    if (sortie.openedOk() && png.writeImageToStream (image, sortie))
                        ecrits.add (fichier);
                }
            }

            editeur.appliquerTheme (themeSysteme);
        }
        return ecrits;
    }
}
