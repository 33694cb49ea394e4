#pragma once

#include "engine/sequence/Motif.h"

#include <string>

// Forme texte du motif : seize « actif,note,tape » joints par « ; ».
std::string motifEnTexte (const Motif& motif);

// En cas d'échec, « sortie » reste exactement tel qu'il était.
bool texteEnMotif (const std::string& texte, Motif& sortie);
