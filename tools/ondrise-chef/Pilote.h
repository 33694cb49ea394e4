#pragma once

#include "Chef.h"

#include <map>

// Le pupitre d'ondrise-chef : suit les fiches du chef, montre ce qui change (texte ou une ligne
// JSON par changement) et traduit les commandes en « regler ». Tout se passe sur le fil des messages.
class Pilote
{
public:
    Pilote (brimela::reseau::Chef& chef, bool json);

    // Vrai tant que le programme doit continuer.
    bool executer (const juce::String& ligne);
    void annoncerEcoute (int port);
    void annoncerConsole (int port);

private:
    struct Instantane
    {
        brimela::reseau::Chef::FicheMembre fiche;
        brimela::reseau::Chef::Client* client = nullptr;
    };

    void suivreChangements();
    void annoncerArrivee (const Instantane& i);
    void annoncerDepart (const Instantane& i);
    void comparer (const Instantane& avant, const Instantane& apres);

    void lister() const;
    void montrer (const juce::StringArray& mots) const;
    void regler (const juce::StringArray& mots);
    void choisirPersonnage (const juce::StringArray& mots);

    const Instantane& instance (const juce::String& numero) const;
    void dire (const juce::String& texte) const;
    void evenement (const juce::var& objet) const;

    brimela::reseau::Chef& chef;
    const bool json;
    std::map<int, Instantane> connues;
};
