#!/usr/bin/env bash
# Les grilles de justesse complètes (docs/voix.md), Ondrise face à Rubber Band R2 (-F --realtime)
# et R3 (-F) de Debian dans le même passage : voyelles, voyelles chantées, formant seul (Ondrise
# seul : Rubber Band ne le règle pas en ligne de commande), sinusoïdes, attaques, voix enregistrées.
# Tableaux Markdown.
#   bash scripts/voix.sh [--fils N] [--detail]
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
voix="$racine/build/bin/ondrise-voix"
[ -x "$voix" ] || { echo "voix : $voix introuvable (cmake --build build --target ondrise-voix)" >&2; exit 1; }
command -v rubberband > /dev/null || { echo "voix : rubberband introuvable (apt-get install rubberband-cli)" >&2; exit 1; }
options=("$@")

travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
bash "$racine/scripts/voix-mesures.sh" "$travail"

echo "## Voyelles"; echo
"$voix" voyelles --pairs "${options[@]}"
echo; echo "## Voyelles chantées"; echo
"$voix" chant --pairs "${options[@]}"
echo; echo "## Voyelles chantées sans souffle"; echo
"$voix" chant --souffle -200 --pairs "${options[@]}"
echo; echo "## Formant seul"; echo
"$voix" formants "${options[@]}"
echo; echo "## Sinusoïdes"; echo
"$voix" tons --pairs "${options[@]}"
echo; echo "## Attaques"; echo
"$voix" attaques --pairs "${options[@]}"
echo; echo "## Voix enregistrées"; echo
(cd "$travail" && "$voix" parole demo.wav phrase2.wav festival.wav pd-voice.wav pd-voice2.wav --pairs "${options[@]}")
