/*
 * Saves the microphone settings between launches as a binary state block, with the gate flag added
 * to its XML. relire loads the file into the processor and remembers its raw bytes in dernier;
 * retenir builds the block again and writes only when it differs from those bytes. A file that
 * cannot be loaded is moved aside, and if even that fails permise turns off later writes. So
 * relire has to come before the first retenir, or a damaged file would simply be overwritten.
 */
#include "Memoire.h"

#include "Erreur.h"
#include "Etat.h"

#include "shell/BlocEtat.h"

namespace micro
{
    using namespace reglages;

    namespace
    {
        // Sur la racine du bloc retenu ; retirée avant que le processeur ne le lise.
        const char* const proprietePorte = "microPorte";

        juce::File dossierConfiguration()
        {
            const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
            // Un chemin relatif est à ignorer, comme le veut la spécification XDG.
            if (juce::File::isAbsolutePath (xdg))
                return juce::File (xdg);
            return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
        }
    }

    // Works on characters rather than bytes and turns each one that is not an ASCII letter or
    // digit into one underscore: "Mic é2" gives "Mic__2".
    juce::String nomDeFichier (const juce::String& nomSource)
    {
        juce::String sur;
        for (const auto c : nomSource)
            sur += juce::CharacterFunctions::isLetterOrDigit (c) && c < 128 ? juce::String::charToString (c) : juce::String ("_");
        return sur;
    }

    Memoire::Memoire (const juce::String& nomSource)
        : chemin (dossierConfiguration().getChildFile ("ondrise")
                      .getChildFile (nomSource == "Ondrise" ? juce::String ("micro.etat") : "micro-" + nomDeFichier (nomSource) + ".etat"))
    {
    }

    Memoire::Relu Memoire::relire (OndriseProcessor& processeur)
    {
        Relu relu;
        if (! chemin.exists())
            return relu;
        try
        {
            if (chemin.isDirectory())
                throw Erreur { "un dossier est à sa place"_u };
            // The processor is loaded first, so a failure here skips the lines below and leaves
            // porte at false.
            chargerEtat (processeur, chemin);
            chemin.loadFileAsData (dernier);
            if (const auto xml = lireBlocEtat (dernier.getData(), (int) dernier.getSize()))
                relu.porte = xml->getBoolAttribute (proprietePorte, false);
            // retenir adds this property but never clears it, so a copy left in the parameters
            // could bring a closed choice back at the next save.
            processeur.parametres().state.removeProperty (proprietePorte, nullptr);
            return relu;
        }
        catch (const Erreur& e)
        {
            // Daté : un second fichier abîmé ne remplace pas le premier.
            const auto date = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
            const auto cote = chemin.getParentDirectory().getNonexistentChildFile (chemin.getFileNameWithoutExtension() + ".illisible-" + date, ".etat", false);
            // Le chemin, dit plus loin, n'est pas répété.
            const auto raison = e.message.endsWith (chemin.getFullPathName())
                                    ? e.message.dropLastCharacters (chemin.getFullPathName().length()).trimCharactersAtEnd (" :")
                                    : e.message;
            if (chemin.moveFileTo (cote))
                relu.avis = "mémoire illisible ("_u + raison + ") : mise de côté dans " + cote.getFullPathName() + ", départ des réglages par défaut"_u;
            else
            {
                permise = false;
                relu.avis = "mémoire illisible ("_u + raison + ") et impossible à mettre de côté : "_u + chemin.getFullPathName()
                            + " laissé tel quel, départ des réglages par défaut, rien ne sera retenu"_u;
            }
            // Emptied so that the next retenir compares against nothing and writes a new file.
            dernier.reset();
            return relu;
        }
    }

    void Memoire::retenir (OndriseProcessor& processeur, bool porte)
    {
        if (! permise)
            return;
        juce::MemoryBlock etat;
        processeur.getStateInformation (etat);
        // The block goes through XML whether or not the gate is on. If it cannot be read as XML,
        // the processor's own bytes are kept as they are.
        if (auto xml = lireBlocEtat (etat.getData(), (int) etat.getSize()))
        {
            if (porte)
                xml->setAttribute (proprietePorte, 1);
            etat.reset();
            juce::AudioProcessor::copyXmlToBinary (*xml, etat);
        }
        if (etat == dernier)
            return;
        if (! chemin.getParentDirectory().createDirectory())
            throw Erreur { "impossible de créer "_u + chemin.getParentDirectory().getFullPathName() };
        ecrireAtomiquement (chemin, etat);
        // Updated only once the write has returned: if it throws, dernier still holds the old
        // bytes and the next call tries again.
        dernier = std::move (etat);
    }
}
