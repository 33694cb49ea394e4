#pragma once

#include "shell/OndriseProcessor.h"

namespace reglages
{
    // Ce qu'une personne nomme sur la ligne de commande : les paramètres et les personnages.
    void listerParametres (OndriseProcessor& processeur);
    void listerPersonnages (const OndriseProcessor& processeur);

    // Par son nom, accents et casse ignorés, ou par son numéro ; inconnu : une Erreur qui dit les noms.
    int trouverPersonnage (const juce::String& nom);

    // --param ID=VALEUR, lu comme l'hôte lit un texte tapé (lireSaisie), hors plage refusé.
    void appliquerReglage (OndriseProcessor& processeur, const juce::String& reglage);
}
