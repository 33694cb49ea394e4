#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

// Les messages entre les instances et le chef, écrits et lus ici seulement : le membre, le chef,
// son pupitre et sa console partagent ces types, ces clés et ces lectures.
namespace brimela::reseau::messages
{
    inline constexpr const char* type = "type";

    inline constexpr const char* bonjour = "bonjour";
    inline constexpr const char* parametres = "parametres";
    inline constexpr const char* piste = "piste";
    inline constexpr const char* bienvenue = "bienvenue";
    inline constexpr const char* regler = "regler";

    inline constexpr const char* id = "id";
    inline constexpr const char* plugin = "plugin";
    inline constexpr const char* role = "role";
    inline constexpr const char* version = "version";
    inline constexpr const char* logiciel = "logiciel";
    inline constexpr const char* parametre = "parametre";
    inline constexpr const char* brut = "brut";
    inline constexpr const char* valeur = "valeur";

    // Les clés d'une entrée de paramètre (« id », « valeur » et « brut » aussi).
    inline constexpr const char* nom = "nom";
    inline constexpr const char* texte = "texte";
    inline constexpr const char* pas = "pas";
}

namespace brimela::reseau
{
    // Un objet JSON, ses membres dans l'ordre donné.
    juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> membres);

    // Le « type » d'un message ; vide quand il manque ou que le message n'est pas un objet.
    juce::String typeMessage (const juce::var& message);

    juce::var messageBienvenue();
    juce::var messagePiste (const juce::String& nom);
    juce::var messageParametres (const juce::var& liste);
    // « brut » dans les unités du paramètre, sinon « valeur » normalisée.
    juce::var messageRegler (const juce::String& parametre, bool brut, double valeur);

    // Un nombre, ou un texte numérique lu par notre code (le lecteur du framework déborde sur un
    // exposant de dix chiffres) : blancs de tête, signe, chiffres, décimales, exposant, le reste
    // ignoré ; un exposant trop grand donne l'infini (ou zéro s'il est négatif), rien de lisible 0.
    double lireNombre (const juce::var& valeur);

    // Un « regler » reçu : « brut » s'il est là, sinon « valeur » (0 quand elle manque).
    struct Reglage
    {
        juce::String parametre;
        bool brut = false;
        double valeur = 0.0;
    };
    Reglage lireReglage (const juce::var& message);

    // Ce qu'une instance réelle annonce (dix-sept paramètres), avec de la marge : au-delà, la liste
    // est coupée, pour qu'un membre gourmand ne coûte pas plus au chef qu'un autre.
    inline constexpr int parametresMax = 256;
    juce::var bornerParametres (const juce::var& liste);

    // L'entrée de ce paramètre dans une liste, ou rien.
    const juce::var* entreeParametre (const juce::var& liste, const juce::String& id);
}
