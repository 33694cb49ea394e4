#!/usr/bin/env bash
# La voix de démonstration : espeak-ng dit une phrase en français, sox la met en WAV 32 bits
# flottants à la fréquence demandée (défaut : celle d'espeak-ng, 22 050 Hz). Mêmes octets à chaque fois.
# Avec un texte : la même voix dit celui-là (les mesures de timbre en veulent une seconde phrase).
#   bash scripts/voix-demo.sh SORTIE.wav [FREQUENCE] [TEXTE]
set -euo pipefail
sortie="$1"
frequence="${2:-}"
temporaire="$sortie.partiel.wav"
trap 'rm -f "$temporaire"' EXIT
texte="${3:-Bonjour ! Je suis Ondrise. Ma voix change de note, de timbre et de caractère, en temps réel.}"
espeak-ng -v fr -s 135 --stdout "$texte" |
    sox -t wav - -b 32 -e floating-point ${frequence:+-r "$frequence"} "$temporaire"
mv "$temporaire" "$sortie"
