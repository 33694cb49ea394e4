#!/usr/bin/env bash
# Une seconde voix de synthèse, qui n'est pas celle d'espeak-ng : festival la dit en anglais avec la
# voix HTS « slt » (paquet festvox-us-slt-hts, une femme), sox la met en WAV 32 bits flottants à la
# fréquence demandée (défaut : celle de la voix, 32 kHz). Mêmes octets à chaque fois.
#   bash scripts/voix-festival.sh SORTIE.wav [FREQUENCE]
set -euo pipefail
sortie="$1"
frequence="${2:-}"
temporaire="$sortie.partiel.wav"
brut="$sortie.festival.wav"
trap 'rm -f "$temporaire" "$brut"' EXIT
echo "Good morning! My voice moves up and down, and it should still sound like me. Shall we try a lower note?" |
    text2wave -eval "(voice_cmu_us_slt_arctic_hts)" -o "$brut"
sox "$brut" -b 32 -e floating-point ${frequence:+-r "$frequence"} "$temporaire"
mv "$temporaire" "$sortie"
