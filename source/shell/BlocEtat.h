#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// Le bloc d'état que l'hôte garde dans son projet : l'arbre des paramètres en XML (racine
// « ONDRISE », le motif en propriété « pas »), derrière l'en-tête binaire du framework.
// Cette lecture ne dépend que de juce_core : le plug-in, les outils et le fuzzeur la partagent.
inline constexpr const char* typeArbre = "ONDRISE";
// Le motif, en texte, sur la racine de l'arbre.
inline constexpr const char* proprietePas = "pas";

namespace etat
{
    // Au-delà, un bloc n'est pas un état : le nôtre tient en deux kilo-octets, sur deux niveaux.
    inline constexpr int tailleTexteMax = 1 << 20;
    inline constexpr int profondeurMax = 16;
    inline constexpr int balisesMax = 1024;
}

// Le document d'un bloc acceptable, ou rien. Le parseur XML du framework suppose un UTF-8 valide,
// descend récursivement et développe les entités d'une déclaration de type : notre lecture décide
// avant lui (UTF-8, taille, profondeur, ni déclaration de type ni entité inconnue).
std::unique_ptr<juce::XmlElement> lireBlocEtat (const void* data, int sizeInBytes);

// Un nombre écrit simplement (signe, chiffres, décimales, exposant d'au plus 300 en valeur absolue,
// blancs autour) et fini en simple précision ; faux pour tout le reste (nan, inf, 1e400, « 3 x »).
bool lireNombreFini (const juce::String& texte, double& sortie);

// Chaque « value » d'un élément PARAM qui n'est pas un nombre fini prend le texte que rend
// `actuelle` pour son « id » : ce paramètre reste comme il était.
void garderValeursIllisibles (juce::XmlElement& xml, const std::function<juce::String (const juce::String& id)>& actuelle);
