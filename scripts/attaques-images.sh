#!/usr/bin/env bash
# Les images des attaques (docs/attaques/) : un clic sur une voyelle et un « ta » dit par espeak-ng,
# transposés de +7 demi-tons avant (le rendu donné par --avant) et après ; pour chacun, l'entrée,
# avant et après en forme d'onde (autour de l'attaque) puis en spectrogramme.
#   bash scripts/attaques-images.sh --avant AUTRE/ondrise-render [DOSSIER]
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

avant=""
if [ "${1:-}" = --avant ]; then avant="$(realpath "$2")"; shift 2; fi
sortie="$(realpath -m "${1:-docs/attaques}")"
rendu="$racine/build/bin/ondrise-render"
attaques="$racine/build/bin/ondrise-attaques"
for outil in "$rendu" "$attaques" "$avant"; do
    [ -x "$outil" ] || { echo "attaques-images : $outil introuvable (--avant AUTRE/ondrise-render ; cmake --build build)" >&2; exit 1; }
done

travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
mkdir -p "$sortie"
cd "$travail"
"$attaques" materiau . > /dev/null
espeak-ng -v fr -s 120 --stdout "ta" | sox -t wav - -b 32 -e floating-point -r 48000 ta.wav pad 0.1 0.1

# Une rangée : la forme d'onde de DEBUT à DEBUT + DUREE (s), titrée en DejaVu Sans, sur 800 × 140 ;
# un spectrogramme, son titre sans accents (la police de sox n'en a pas).
onde() {
    local entree="$1" debut="$2" duree="$3" titre="$4" image="$5"
    sox "$entree" -t raw -e signed -b 16 -c 1 onde.raw trim "$debut" "$duree" gain -n -1
    python3 "$racine/scripts/forme-onde.py" onde.raw onde.pgm 800 140
    convert onde.pgm -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -gravity northwest -pointsize 14 \
        -annotate +6+4 "$titre" "$image"
}
spectre() {
    local entree="$1" debut="$2" duree="$3" titre="$4" image="$5"
    sox "$entree" -n trim "$debut" "$duree" spectrogram -x 800 -y 200 -z 80 -c "" \
        -t "$(printf '%s' "$titre" | iconv -f UTF-8 -t ASCII//TRANSLIT)" -o "$image"
}

# Un son, sa fenêtre d'onde et de spectrogramme : l'entrée, avant, après, l'une sous l'autre.
planche() {
    local nom="$1" entree="$2" debutOnde="$3" dureeOnde="$4" debutSpectre="$5" dureeSpectre="$6"
    "$avant" "$entree" -o avant.wav --bits 32f --param pitch=7 > /dev/null
    "$rendu" "$entree" -o apres.wav --bits 32f --param pitch=7 > /dev/null
    onde "$entree" "$debutOnde" "$dureeOnde" "$nom : entrée" o1.png
    onde avant.wav "$debutOnde" "$dureeOnde" "$nom, pitch +7 : avant" o2.png
    onde apres.wav "$debutOnde" "$dureeOnde" "$nom, pitch +7 : après" o3.png
    spectre "$entree" "$debutSpectre" "$dureeSpectre" "$nom : entrée" s1.png
    spectre avant.wav "$debutSpectre" "$dureeSpectre" "$nom, pitch +7 : avant" s2.png
    spectre apres.wav "$debutSpectre" "$dureeSpectre" "$nom, pitch +7 : après" s3.png
    # Palette réduite et sans date : de petites images, identiques d'une fois à l'autre.
    convert o1.png o2.png o3.png -append -strip -colors 16 -define png:exclude-chunks=date,time "$sortie/$nom-onde.png"
    convert s1.png s2.png s3.png -append -strip -colors 64 -define png:exclude-chunks=date,time "$sortie/$nom-spectre.png"
    echo "  $sortie/$nom-onde.png, $sortie/$nom-spectre.png"
}

# Le clic de 0,5 s : 30 ms autour de lui, puis 200 ms ; le « t » et le début du « a » (100 ms),
# puis la syllabe entière.
planche clic clics.wav 0.485 0.030 0.4 0.2
planche ta ta.wav 0.15 0.1 0.12 0.3
