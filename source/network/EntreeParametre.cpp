/*
 * Turns one parameter entry into a JSON object whose keys keep a fixed order, so equal entries
 * give identical text and can be compared as strings.
 */
#include "EntreeParametre.h"

#include "network/Messages.h"

namespace brimela::reseau
{
    juce::var versMessage (const EntreeParametre& e)
    {
        return objet ({ { messages::id, e.id },
                        { messages::nom, e.nom.substring (0, longueurNomMax) },
                        { messages::valeur, e.valeur },
                        { messages::brut, e.brut },
                        { messages::texte, e.texte },
                        { messages::pas, e.pas } });
    }
}
