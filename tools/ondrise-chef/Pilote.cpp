#include "Pilote.h"

#include "Catalogue.h"
#include "Erreur.h"
#include "Table.h"

#include "network/Json.h"
#include "network/Messages.h"
#include "shell/Personnages.h"
#include "shell/Saisie.h"

#include <cmath>
#include <iostream>
#include <unordered_map>

namespace
{
    struct Erreur
    {
        juce::String message;
    };

    const char* const aide = R"(commandes :
  list                    les instances connectées
  show N                  les paramètres de l'instance N (id, nom, texte, valeur brute)
  set N ID VALEUR         règle un paramètre comme il s'affiche ou dans ses unités : set 1 pitch -3.5,
                          set 1 noteRobot A2, set 1 freqRing 440, set 1 mix 50% ; entre guillemets
                          avec une espace : set 1 pitch "−3,5 st"
  set N ID P%             un paramètre qui n'est pas en % : en pourcentage de sa course, set 1 pitch 25%
  set N ID on|off         règle un interrupteur (oui/non aussi) : set 1 sequence on
  set N ID CHOIX          règle un choix par son texte : set 1 vitesse 1/8
  character N PERSONNAGE  donne un personnage à l'instance N, par son nom (accents et casse
                          ignorés) ou son numéro : character 1 robot, character 1 sous l'eau,
                          character 1 6 ; ondrise-render --list-characters les liste
  help                    cette aide
  quit                    quitte (Ctrl-D aussi)
)";

        // Les littéraux du programme sont en UTF-8 ; juce::String lirait leurs octets un à un.
    juce::String operator""_t (const char* texte, size_t taille) { return juce::String::fromUTF8 (texte, (int) taille); }

    juce::String guillemets (const juce::String& t) { return "« "_t + t + " »"_t; }

    juce::String nombre (double v)
    {
        if (std::abs (v - std::round (v)) < 1e-9)
            return juce::String ((juce::int64) std::llround (v));
        return juce::String (v, 3).trimCharactersAtEnd ("0");
    }

    namespace cles = brimela::reseau::messages;
    using brimela::reseau::objet;

    juce::String champ (const juce::var& entree, const char* cle) { return entree.getProperty (cle, {}).toString(); }

    struct HacheTexte
    {
        size_t operator() (const juce::String& t) const noexcept { return (size_t) t.hashCode64(); }
    };

    // Les entrées d'une liste par identifiant : une comparaison de deux listes en temps linéaire.
    std::unordered_map<juce::String, const juce::var*, HacheTexte> parIdentifiant (const juce::var& parametres)
    {
        std::unordered_map<juce::String, const juce::var*, HacheTexte> index;
        if (const auto* liste = parametres.getArray())
            for (const auto& p : *liste)
                index.emplace (champ (p, cles::id), &p);
        return index;
    }
}

Pilote::Pilote (brimela::reseau::Chef& c, bool j) : chef (c), json (j)
{
    chef.surChangement = [this] { suivreChangements(); };
}

void Pilote::dire (const juce::String& texte) const
{
    std::cout << texte << std::endl;
}

void Pilote::evenement (const juce::var& o) const
{
    std::cout << brimela::reseau::ecrireJson (o) << std::endl;
}

void Pilote::annoncerEcoute (int port)
{
    if (json)
        evenement (objet ({ { "evenement", "ecoute" }, { "port", port } }));
    else
        dire ("ondrise-chef : à l'écoute sur 127.0.0.1:"_t + juce::String (port) + " (« help » pour l'aide)"_t);
}

void Pilote::annoncerConsole (int port)
{
    const auto adresse = "http://127.0.0.1:" + juce::String (port) + "/";
    if (json)
        evenement (objet ({ { "evenement", "console" }, { "port", port }, { "adresse", adresse } }));
    else
        dire ("ondrise-chef : console web sur " + adresse);
}

void Pilote::suivreChangements()
{
    std::map<int, Instantane> actuelles;
    for (const auto& [client, fiche] : chef.fiches())
        if (fiche.plugin.isNotEmpty())
            actuelles[fiche.numero] = { fiche, client };

    for (const auto& [numero, avant] : connues)
        if (actuelles.count (numero) == 0)
            annoncerDepart (avant);

    for (const auto& [numero, apres] : actuelles)
    {
        const auto trouve = connues.find (numero);
        if (trouve == connues.end())
            annoncerArrivee (apres);
        else
            comparer (trouve->second, apres);
    }
    connues = std::move (actuelles);
}

void Pilote::annoncerArrivee (const Instantane& i)
{
    const auto& f = i.fiche;
    if (json)
        evenement (objet ({ { "evenement", "arrivee" }, { "instance", f.numero }, { cles::id, f.id }, { cles::plugin, f.plugin },
                            { cles::version, f.version }, { cles::piste, f.piste }, { cles::logiciel, f.logiciel }, { cles::parametres, f.parametres } }));
    else
        dire ("+ [" + juce::String (f.numero) + "] " + f.plugin + " " + f.version + ", piste " + guillemets (f.piste)
              + ", hôte "_t + guillemets (f.logiciel) + ", " + juce::String (f.parametres.size()) + " paramètres"_t);
}

void Pilote::annoncerDepart (const Instantane& i)
{
    if (json)
        evenement (objet ({ { "evenement", "depart" }, { "instance", i.fiche.numero } }));
    else
        dire ("- [" + juce::String (i.fiche.numero) + "] partie (piste " + guillemets (i.fiche.piste) + ")");
}

void Pilote::comparer (const Instantane& avant, const Instantane& apres)
{
    const auto numero = apres.fiche.numero;
    if (avant.fiche.piste != apres.fiche.piste)
    {
        if (json)
            evenement (objet ({ { "evenement", "piste" }, { "instance", numero }, { cles::piste, apres.fiche.piste } }));
        else
            dire ("[" + juce::String (numero) + "] piste " + guillemets (avant.fiche.piste) + " -> " + guillemets (apres.fiche.piste));
    }

    const auto anciens = parIdentifiant (avant.fiche.parametres);
    if (const auto* liste = apres.fiche.parametres.getArray())
        for (const auto& p : *liste)
        {
            const auto id = champ (p, cles::id);
            const auto trouve = anciens.find (id);
            const auto* ancien = trouve != anciens.end() ? trouve->second : nullptr;
            const auto texte = champ (p, cles::texte);
            if (ancien != nullptr && champ (*ancien, cles::texte) == texte
                && brimela::reseau::lireNombre (ancien->getProperty (cles::valeur, {})) == brimela::reseau::lireNombre (p.getProperty (cles::valeur, {})))
                continue;

            if (json)
                evenement (objet ({ { "evenement", "parametre" }, { "instance", numero }, { cles::id, id },
                                    { cles::valeur, p.getProperty (cles::valeur, {}) }, { cles::brut, p.getProperty (cles::brut, {}) }, { cles::texte, texte } }));
            else
                dire ("[" + juce::String (numero) + "] " + id + " : "
                      + (ancien != nullptr ? champ (*ancien, cles::texte) + " -> " : juce::String()) + texte);
        }
}

const Pilote::Instantane& Pilote::instance (const juce::String& numero) const
{
    const auto trouve = connues.find (numero.containsOnly ("0123456789") && numero.isNotEmpty() ? numero.getIntValue() : -1);
    if (trouve != connues.end())
        return trouve->second;

    if (connues.empty())
        throw Erreur { "instance " + guillemets (numero) + " inconnue : aucune instance connectée"_t };

    juce::StringArray numeros;
    for (const auto& [n, i] : connues)
        numeros.add (juce::String (n));
    throw Erreur { "instance " + guillemets (numero) + " inconnue (connectées : "_t + numeros.joinIntoString (", ") + ")" };
}

void Pilote::lister() const
{
    if (connues.empty())
    {
        dire ("aucune instance connectée"_t);
        return;
    }
    for (const auto& [numero, i] : connues)
        dire ("[" + juce::String (numero) + "] " + i.fiche.plugin + " " + i.fiche.version + ", piste " + guillemets (i.fiche.piste)
              + ", hôte "_t + guillemets (i.fiche.logiciel) + ", " + juce::String (i.fiche.parametres.size()) + " paramètres"_t);
}

void Pilote::montrer (const juce::StringArray& mots) const
{
    if (mots.size() != 2)
        throw Erreur { "usage : show N" };

    const auto& i = instance (mots[1]);
    dire ("[" + mots[1] + "] " + i.fiche.plugin + ", piste " + guillemets (i.fiche.piste));
    if (const auto* liste = i.fiche.parametres.getArray())
        for (const auto& p : *liste)
            dire ("  " + champ (p, cles::id).paddedRight (' ', 11)
                  + champ (p, cles::nom).paddedRight (' ', 24)
                  + champ (p, cles::texte).paddedRight (' ', 12)
                  + nombre (brimela::reseau::lireNombre (p.getProperty (cles::brut, {}))));
}

void Pilote::regler (const juce::StringArray& mots)
{
    if (mots.size() != 4)
        throw Erreur { "usage : set N ID VALEUR (par exemple set 1 pitch -3.5, set 1 mix 50%, set 1 sequence on)" };

    const auto& i = instance (mots[1]);
    const auto& id = mots[2];
    if (brimela::reseau::entreeParametre (i.fiche.parametres, id) == nullptr)
        throw Erreur { "paramètre "_t + guillemets (id) + " inconnu de l'instance " + mots[1] + " (« show "_t + mots[1] + " » les liste)"_t };

    const auto indice = indiceParametre (id);
    if (indice < 0)
        throw Erreur { "paramètre "_t + guillemets (id) + " inconnu de cet ondrise-chef"_t };

    const auto saisie = lireSaisie (tableParametres()[(size_t) indice], mots[3].unquoted());
    if (! saisie.valide)
        throw Erreur { id + " : " + saisie.erreur };

    if (! chef.envoyer (i.client, brimela::reseau::messageRegler (id, ! saisie.normalisee, saisie.valeur)))
        throw Erreur { "l'instance " + mots[1] + " ne répond plus"_t };
}

void Pilote::choisirPersonnage (const juce::StringArray& mots)
{
    if (mots.size() < 3)
        throw Erreur { "usage : character N PERSONNAGE (par exemple character 1 robot, character 1 6)" };

    const auto& i = instance (mots[1]);
    int index = 0;
    try
    {
        index = reglages::trouverPersonnage (juce::StringArray (mots.begin() + 2, mots.size() - 2).joinIntoString (" ").unquoted());
    }
    catch (const reglages::Erreur& e)
    {
        throw Erreur { e.message };
    }

    // Ce que la console web envoie pour une pastille : chaque paramètre du personnage, dans ses unités.
    for (const auto& [id, valeur] : console::valeursPersonnage (personnages()[(size_t) index]))
        if (! chef.envoyer (i.client, objet ({ { "type", "regler" }, { "parametre", id }, { "brut", valeur } })))
            throw Erreur { "l'instance " + mots[1] + " ne répond plus"_t };
}

bool Pilote::executer (const juce::String& ligne)
{
    auto mots = juce::StringArray::fromTokens (ligne.trim(), " \t", "\"");
    mots.removeEmptyStrings();
    if (mots.isEmpty())
        return true;

    const auto commande = mots[0].toLowerCase();
    try
    {
        if (commande == "quit" || commande == "exit")      return false;
        if (commande == "help" || commande == "?")        std::cout << aide << std::flush;
        else if (commande == "list" || commande == "ls")  lister();
        else if (commande == "show")                      montrer (mots);
        else if (commande == "set")                       regler (mots);
        else if (commande == "character" || commande == "personnage") choisirPersonnage (mots);
        else throw Erreur { "commande " + guillemets (mots[0]) + " inconnue (« help » pour l'aide)"_t };
    }
    catch (const Erreur& e)
    {
        std::cerr << "erreur : " << e.message << std::endl;
    }
    return true;
}
