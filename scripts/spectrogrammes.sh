#!/usr/bin/env bash
# Refait les spectrogrammes avant/après du README : la voix de démonstration (espeak-ng), puis
# chaque rendu de démonstration ; une image par rendu, la voix d'origine au-dessus, le rendu dessous.
#   bash scripts/spectrogrammes.sh [DOSSIER]     (défaut : docs/spectres ; ondrise-render construit)
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

sortie="${1:-docs/spectres}"
rendu=build/bin/ondrise-render
if [ ! -x "$rendu" ]; then
    echo "spectrogrammes : $rendu introuvable (cmake --build build --target ondrise-render)" >&2
    exit 1
fi

travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
mkdir -p "$sortie"

bash scripts/voix-demo.sh "$travail/voix.wav"

# Spectrogramme de 0 à 4 kHz (fenêtre de 32 ms : les harmoniques se séparent), 70 dB de dynamique.
spectre() {
    local entree="$1" image="$3" titre
    # La police de sox n'a pas d'accents.
    titre=$(printf '%s' "$2" | iconv -f UTF-8 -t ASCII//TRANSLIT)
    sox "$entree" -n remix 1 rate 8k spectrogram -x 640 -y 129 -z 70 -t "$titre" -c "" -o "$image"
}

spectre "$travail/voix.wav" "voix d'origine" "$travail/avant.png"

image() {
    local nom="$1" titre="$2"; shift 2
    "$rendu" "$travail/voix.wav" -o "$travail/$nom.wav" "$@"
    spectre "$travail/$nom.wav" "$titre" "$travail/$nom-apres.png"
    # Palette réduite et sans date : de petites images, identiques d'une fois à l'autre.
    convert "$travail/avant.png" "$travail/$nom-apres.png" -append -strip -colors 64 \
        -define png:exclude-chunks=date,time "$sortie/$nom.png"
    echo "  $sortie/$nom.png"
}

image quinte "pitch +7 demi-tons" --param pitch=7
image formant-plus5 "formant +5 demi-tons" --param formant=5
image robot "robot 100 %, note A1" --param robot=100
image anneau "ring mod 100 %, 90 Hz" --param ring=100 --param freqRing=90
image sous-l-eau "sous l'eau 85 %" --param eau=85
image sequence-stutter "séquenceur : Stutter à 120 BPM" --tempo 120 --param sequence=on --param gate=55 --param douceur=5 \
    --pattern "1,0,0;1,0,0;0,0,0;1,0,0;1,0,0;0,0,0;1,0,0;1,0,0;1,0,0;1,0,0;0,0,0;1,0,0;0,0,0;1,0,0;1,0,0;1,0,0"
image personnage-geant "personnage Géant" --character geant
image personnage-minimoys "personnage Minimoys" --character minimoys
image personnage-extraterrestre "personnage Extraterrestre" --character extraterrestre
image personnage-tape-stop "personnage Tape Stop" --character "tape stop"
