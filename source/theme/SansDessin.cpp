#include "SansDessin.h"

namespace brimela::theme
{
    // Construite au premier usage plutôt qu'au chargement : un LookAndFeel statique global pourrait
    // naître avant les couleurs statiques de JUCE. Détruite au déchargement du module.
    SansDessin& SansDessin::partage()
    {
        static SansDessin instance;
        return instance;
    }
}
