#include "EntreeParametre.h"

namespace brimela::reseau
{
    juce::var versMessage (const EntreeParametre& e)
    {
        auto* objet = new juce::DynamicObject();
        objet->setProperty ("id", e.id);
        objet->setProperty ("nom", e.nom.substring (0, longueurNomMax));
        objet->setProperty ("valeur", e.valeur);
        objet->setProperty ("brut", e.brut);
        objet->setProperty ("texte", e.texte);
        objet->setProperty ("pas", e.pas);
        return objet;
    }
}
