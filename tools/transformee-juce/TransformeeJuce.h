#pragma once

#include "engine/spectral/Transformee.h"

#include <memory>

// La paire de transformées réelles de JUCE, point de comparaison des tests et des bancs : son
// inverse est normalisé (l'aller-retour vaut 1, celui de FFTW vaut N) et elle prend un verrou à
// chaque appel, ce qui l'écarte du fil audio.
std::unique_ptr<Transformee::Realisation> transformeeJuce (int ordre);
