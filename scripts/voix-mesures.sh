#!/usr/bin/env bash
# Les voix des mesures de justesse et de timbre, dans DOSSIER : la voix de démonstration et une
# seconde phrase d'espeak-ng (48 kHz), une voix de femme de festival (48 kHz), et les deux voix
# enregistrées des sons de la documentation de Pure Data (paquet puredata-doc, 44,1 kHz, telles
# quelles). Mêmes octets à chaque fois.
#   bash scripts/voix-mesures.sh DOSSIER
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
dossier="$1"
sons=/usr/share/puredata/doc/sound
for f in voice.wav voice2.wav; do
    [ -f "$sons/$f" ] || { echo "voix-mesures : $sons/$f introuvable (apt-get install puredata-doc)" >&2; exit 1; }
done
mkdir -p "$dossier"
bash "$racine/scripts/voix-demo.sh" "$dossier/demo.wav" 48000
bash "$racine/scripts/voix-demo.sh" "$dossier/phrase2.wav" 48000 \
    "Le vent se lève sur la mer. Il faut tenter de vivre, dit-elle doucement, avant la nuit."
bash "$racine/scripts/voix-festival.sh" "$dossier/festival.wav" 48000
cp "$sons/voice.wav" "$dossier/pd-voice.wav"
cp "$sons/voice2.wav" "$dossier/pd-voice2.wav"
