#include "EntreeParametre.h"

namespace brimela::reseau
{
    juce::String texteAvecUnite (const juce::RangedAudioParameter& parametre)
    {
        const auto texte = parametre.getCurrentValueAsText();
        const auto unite = parametre.getLabel();
        return unite.isEmpty() || texte.endsWith (unite) ? texte : texte + " " + unite;
    }

    juce::var entreeParametre (const juce::RangedAudioParameter& parametre, int nombreValeurs)
    {
        const auto valeur = parametre.getValue();
        const auto& plage = parametre.getNormalisableRange();

        auto* entree = new juce::DynamicObject();
        entree->setProperty ("id", parametre.getParameterID());
        entree->setProperty ("nom", parametre.getName (longueurNomMax));
        entree->setProperty ("valeur", (double) valeur);
        entree->setProperty ("brut", (double) plage.snapToLegalValue (plage.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, valeur))));
        entree->setProperty ("texte", texteAvecUnite (parametre));
        entree->setProperty ("pas", nombreValeurs);
        return entree;
    }
}
