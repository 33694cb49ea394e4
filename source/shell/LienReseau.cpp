#include "LienReseau.h"

#include "network/EntreeParametre.h"
#include "shell/Parametres.h"

#include <cmath>

LienReseau::LienReseau (juce::AudioProcessorValueTreeState& a)
    : arbre (a),
      leMembre ("Ondrise", "plugin", JucePlugin_VersionString)
{
    leMembre.logiciel = juce::PluginHostType().getHostDescription();
    leMembre.obtenirParametres = [this] { return entrees(); };
    leMembre.reglerValeur = [this] (const juce::String& id, float valeur) { reglerValeur (id, valeur); };
    leMembre.reglerBrut = [this] (const juce::String& id, float brut) { reglerBrut (id, brut); };
}

void LienReseau::rejoindre()
{
    if (! leMembre.isThreadRunning())
        leMembre.startThread (juce::Thread::Priority::low);
}

juce::var LienReseau::entrees() const
{
    juce::Array<juce::var> liste;
    for (const auto& d : tableParametres())
    {
        const auto& p = *arbre.getParameter (d.id);
        const auto& plage = p.getNormalisableRange();
        const auto valeur = p.getValue();

        brimela::reseau::EntreeParametre e;
        e.id = d.id;
        e.nom = juce::String::fromUTF8 (d.nom);
        e.texte = texteAvecUnite (p);
        e.valeur = valeur;
        e.brut = plage.snapToLegalValue (plage.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, valeur)));
        e.pas = d.nombreValeurs();
        liste.add (brimela::reseau::versMessage (e));
    }
    return liste;
}

// Un geste complet par réglage, pour que l'hôte l'enregistre comme un geste de l'utilisateur.
// Une valeur NaN ne se borne pas : elle ne change rien.
void LienReseau::reglerValeur (const juce::String& id, float valeur)
{
    auto* p = arbre.getParameter (id);
    if (p == nullptr || std::isnan (valeur))
        return;

    p->beginChangeGesture();
    p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, valeur));
    p->endChangeGesture();
}

void LienReseau::reglerBrut (const juce::String& id, float brut)
{
    auto* p = arbre.getParameter (id);
    if (p == nullptr || std::isnan (brut))
        return;

    const auto& plage = p->getNormalisableRange();
    const auto borne = plage.snapToLegalValue (juce::jlimit (plage.start, plage.end, brut));
    p->beginChangeGesture();
    p->setValueNotifyingHost (plage.convertTo0to1 (borne));
    p->endChangeGesture();
}
