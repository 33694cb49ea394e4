#include "Traduction.h"

namespace autonome
{
    namespace
    {
        // Au format des fichiers de traduction de JUCE : « "anglais" = "français" ». Les textes de la
        // fenêtre autonome, du dialogue des périphériques, et du sélecteur de fichiers de JUCE (celui
        // que l'application ouvre pour enregistrer ou rouvrir un état quand le système n'en a pas).
        const char* const tableFrancaise = R"table(language: Français
countries: fr be ch ca lu

"Options" = "Réglages"
"Audio/MIDI Settings..." = "Audio et MIDI…"
"Audio/MIDI Settings" = "Audio et MIDI"
"Save current state..." = "Enregistrer l'état…"
"Load a saved state..." = "Ouvrir un état enregistré…"
"Reset to default state" = "Revenir à l'état par défaut"
"Save current state" = "Enregistrer l'état"
"Load a saved state" = "Ouvrir un état enregistré"
"Error whilst saving" = "Enregistrement impossible"
"Couldn't write to the specified file!" = "Impossible d'écrire dans ce fichier."
"Error whilst loading" = "Lecture impossible"
"Couldn't read from the specified file!" = "Impossible de lire ce fichier."
"Audio input is muted to avoid feedback loop" = "Entrée audio coupée pour éviter le larsen"
"Settings..." = "Réglages…"
"Unmute Input" = "Rétablir l'entrée"
"Feedback Loop:" = "Larsen :"
"Mute audio input" = "Couper l'entrée audio"
"Audio device type:" = "Type de périphérique :"
"Device:" = "Périphérique :"
"Output:" = "Sortie :"
"Input:" = "Entrée :"
"Test" = "Essai"
"Plays a test tone" = "Joue un son d'essai"
"Active output channels:" = "Canaux de sortie :"
"Active input channels:" = "Canaux d'entrée :"
"(no audio output channels found)" = "(aucun canal de sortie)"
"(no audio input channels found)" = "(aucun canal d'entrée)"
"Sample rate:" = "Fréquence :"
"Audio buffer size:" = "Taille des blocs :"
"Control Panel" = "Panneau du périphérique"
"Opens the device's own control panel" = "Ouvre le panneau de réglages du périphérique"
"Reset Device" = "Réinitialiser"
"Resets the audio interface - sometimes needed after changing a device's properties in its custom control panel" = "Réinitialise l'interface audio, parfois nécessaire après un changement dans son panneau"
"Active MIDI inputs:" = "Entrées MIDI :"
"No MIDI inputs available" = "Aucune entrée MIDI"
"MIDI Output:" = "Sortie MIDI :"
"Bluetooth MIDI" = "MIDI Bluetooth"
"Scan for bluetooth MIDI devices" = "Chercher des périphériques MIDI Bluetooth"
"Show advanced settings..." = "Réglages avancés…"
"Hide advanced settings..." = "Masquer les réglages avancés"
"Error when trying to open audio device!" = "Impossible d'ouvrir le périphérique audio."
"none" = "aucun"
"<< none >>" = "<< aucun >>"
"close" = "Fermer"
"minimise" = "Réduire"
"maximise" = "Agrandir"
"Cancel" = "Annuler"
"Open" = "Ouvrir"
"Save" = "Enregistrer"
"Choose" = "Choisir"
"Yes" = "Oui"
"No" = "Non"
"Overwrite" = "Remplacer"
"File already exists" = "Le fichier existe déjà"
"There's already a file called: FLNM" = "Un fichier porte déjà ce nom : FLNM"
"Are you sure you want to overwrite it?" = "Le remplacer ?"
"file:" = "fichier :"
"(no recently selected files)" = "(aucun fichier récent)"
"Choose a new directory" = "Choisir un autre dossier"
"Choose a new file" = "Choisir un autre fichier"
"change..." = "changer…"
"Change folder..." = "Changer de dossier…"
"Add a folder..." = "Ajouter un dossier…"
"Go up to parent directory" = "Dossier parent"
"New Folder" = "Nouveau dossier"
"Create Folder" = "Créer le dossier"
"Please enter the name for the folder" = "Nom du dossier :"
"Couldn't create the folder!" = "Impossible de créer le dossier."
"Home folder" = "Dossier personnel"
"Desktop" = "Bureau"
"Music" = "Musique"
"Pictures" = "Images"
"Hard Drive" = "Disque dur"
"CD/DVD drive" = "Lecteur CD/DVD"
)table";

        // « 512 samples (10.7 ms) », écrit par le dialogue sans TRANS().
        juce::String tailleDeBloc (const juce::String& texte)
        {
            const auto nombre = texte.upToFirstOccurrenceOf (" samples (", false, false);
            if (nombre == texte || ! nombre.containsOnly ("0123456789") || ! texte.endsWith (" ms)"))
                return {};
            const auto duree = texte.fromFirstOccurrenceOf (" samples (", false, false).dropLastCharacters (4);
            return nombre + juce::String::fromUTF8 (" échantillons (") + duree.replaceCharacter ('.', ',') + " ms)";
        }
    }

    void installerFrancais()
    {
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (juce::String::fromUTF8 (tableFrancaise), false));
    }

    juce::String traduire (const juce::String& texte)
    {
        if (const auto bloc = tailleDeBloc (texte); bloc.isNotEmpty())
            return bloc;
        return juce::LocalisedStrings::translateWithCurrentMappings (texte);
    }

    void traduireArbre (juce::Component& racine)
    {
        if (auto* libelle = dynamic_cast<juce::Label*> (&racine))
        {
            if (const auto texte = traduire (libelle->getText()); texte != libelle->getText())
                libelle->setText (texte, juce::dontSendNotification);
        }
        else if (auto* bouton = dynamic_cast<juce::Button*> (&racine))
        {
            if (const auto texte = traduire (bouton->getButtonText()); texte != bouton->getButtonText())
                bouton->setButtonText (texte);
        }
        else if (auto* liste = dynamic_cast<juce::ComboBox*> (&racine))
        {
            for (int i = 0; i < liste->getNumItems(); ++i)
                if (const auto texte = traduire (liste->getItemText (i)); texte != liste->getItemText (i))
                    liste->changeItemText (liste->getItemId (i), texte);
            if (const auto texte = traduire (liste->getTextWhenNothingSelected()); texte != liste->getTextWhenNothingSelected())
                liste->setTextWhenNothingSelected (texte);
            if (const auto texte = traduire (liste->getTextWhenNoChoicesAvailable()); texte != liste->getTextWhenNoChoicesAvailable())
                liste->setTextWhenNoChoicesAvailable (texte);
        }

        for (auto* enfant : racine.getChildren())
            traduireArbre (*enfant);
    }

    Traducteur::Traducteur()
    {
        timerCallback();
        startTimer (50);
    }

    Traducteur::~Traducteur() { stopTimer(); }

    void Traducteur::timerCallback()
    {
        auto& bureau = juce::Desktop::getInstance();
        for (int i = 0; i < bureau.getNumComponents(); ++i)
            if (auto* fenetre = bureau.getComponent (i))
                traduireArbre (*fenetre);
    }
}
