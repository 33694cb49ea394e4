#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Le bloc d'état que l'hôte garde dans son projet : l'arbre des paramètres en XML (racine
// « ONDRISE », le motif en propriété « pas »), derrière l'en-tête binaire du framework.
// Le document d'un bloc acceptable, ou rien : le parseur XML du framework suppose un UTF-8 valide
// et lit au-delà du texte sinon, un bloc venu de l'hôte est donc vérifié avant d'être lu.
std::unique_ptr<juce::XmlElement> lireBlocEtat (const void* data, int sizeInBytes);
