#pragma once

#include <vector>

// La voix de démonstration à 48 kHz, que la construction pose à côté des exécutables de tests
// (scripts/voix-demo.sh) ; vide quand elle n'y est pas.
std::vector<float> voixDemo48k();
