#include "EntreeParametre.h"

namespace brimela::reseau
{
    juce::String texteAvecUnite (const juce::RangedAudioParameter& parametre)
    {
        const auto texte = parametre.getCurrentValueAsText();
        const auto unite = parametre.getLabel();
        return unite.isEmpty() || texte.endsWith (unite) ? texte : texte + " " + unite;
    }

    int nombrePas (const juce::RangedAudioParameter& parametre)
    {
        if (dynamic_cast<const juce::AudioParameterBool*> (&parametre) != nullptr)
            return 2;
        if (const auto* choix = dynamic_cast<const juce::AudioParameterChoice*> (&parametre))
            return choix->choices.size();
        if (const auto* entier = dynamic_cast<const juce::AudioParameterInt*> (&parametre))
            return entier->getRange().getLength() + 1;
        return std::numeric_limits<int>::max();
    }

    juce::var entreeParametre (const juce::RangedAudioParameter& parametre)
    {
        const auto valeur = parametre.getValue();
        const auto& plage = parametre.getNormalisableRange();

        auto* entree = new juce::DynamicObject();
        entree->setProperty ("id", parametre.getParameterID());
        entree->setProperty ("nom", parametre.getName (longueurNomMax));
        entree->setProperty ("valeur", (double) valeur);
        entree->setProperty ("brut", (double) plage.snapToLegalValue (plage.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, valeur))));
        entree->setProperty ("texte", texteAvecUnite (parametre));
        entree->setProperty ("pas", nombrePas (parametre));
        return entree;
    }

    juce::var listeParametres (const juce::Array<juce::AudioProcessorParameter*>& parametres)
    {
        juce::Array<juce::var> liste;
        for (const auto* p : parametres)
            if (const auto* avecPlage = dynamic_cast<const juce::RangedAudioParameter*> (p))
                liste.add (entreeParametre (*avecPlage));
        return liste;
    }
}
