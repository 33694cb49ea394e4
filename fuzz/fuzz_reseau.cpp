// Cible libFuzzer : des octets quelconques reçus par un membre ou par le chef. En-têtes, bornes de
// longueur, lecteur JSON, « bienvenue », « regler » et types inconnus : jamais de plantage ni de
// lecture hors limites. Sans le plug-in, pour que la cible se construise vite ; ce que le processeur
// fait des « regler » passe par la boucle de mutations des tests du réseau.
#include "Reception.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Jamais détruit : libFuzzer sort par exit(), après la destruction des statiques de JUCE.
    static auto* const membre = []
    {
        auto* m = new brimela::reseau::Membre ("Ondrise", "plugin", "1.0.0");
        // Un identifiant vide arrive (« regler » sans « parametre ») ; NaN aussi, le processeur l'écarte.
        m->reglerValeur = [] (const juce::String&, float) {};
        m->reglerBrut = [] (const juce::String&, float) {};
        m->surMessage = [] (const juce::var& message) { brimela::reseau::ecrireJson (message); };
        return m;
    }();

    brimela::reseau::Chef::FicheMembre fiche;
    reception::recevoir (data, size, *membre, fiche);
    // La console réécrit ce que le chef a gardé.
    brimela::reseau::ecrireJson (fiche.parametres);
    brimela::reseau::ecrireJson (fiche.autre);
    return 0;
}
