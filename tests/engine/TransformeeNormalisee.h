#pragma once

#include "engine/spectral/Transformee.h"

#include <memory>

// Une paire dont l'inverse est normalisé (l'aller-retour vaut 1, celui de FFTW vaut N) : le moteur,
// qui mesure l'échelle de la paire à la préparation, doit en tirer le même son.
std::unique_ptr<Transformee::Realisation> transformeeNormalisee (int ordre);
