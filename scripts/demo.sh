#!/usr/bin/env bash
# Installe, construit, puis fait passer la voix de démonstration (scripts/voix-demo.sh) dans Ondrise.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

bash scripts/installer.sh
bash scripts/construire.sh

rendu=build/bin/ondrise-render
mkdir -p demo
bash scripts/voix-demo.sh demo/voix.wav

rendre() {
    local nom="$1"; shift
    "$rendu" demo/voix.wav -o "demo/$nom.wav" "$@"
    echo "  demo/$nom.wav"
}

echo "Rendus :"
rendre repos
rendre moitie-seche --param mix=50 --param sortie=-3
rendre sequence-stutter --tempo 120 --param sequence=on --param gate=55 --param douceur=5 \
    --pattern "1,0,0;1,0,0;0,0,0;1,0,0;1,0,0;0,0,0;1,0,0;1,0,0;1,0,0;1,0,0;0,0,0;1,0,0;0,0,0;1,0,0;1,0,0;1,0,0"
rendre tape-stop --tempo 120 --param sequence=on --param vitesse=1/4 --param gate=100 --param douceur=10 \
    --pattern "1,0,0;1,0,0;1,0,0;1,0,1;1,0,0;1,0,0;1,0,0;1,0,1;1,0,0;1,0,0;1,0,0;1,0,1;1,0,0;1,0,0;1,0,0;1,0,1"
rendre noye-ecrase --param eau=85 --param crush=45 --param drive=20

rendre quinte --param pitch=7
rendre formant-plus5 --param formant=5
rendre robot --param robot=100
rendre anneau --param ring=100 --param freqRing=90

echo "Personnages :"
while IFS=$'\t' read -r index nom _; do
    fichier=$(printf '%s' "$nom" | iconv -f UTF-8 -t ASCII//TRANSLIT | tr 'A-Z' 'a-z' | tr -cs 'a-z0-9' '-')
    rendre "personnage-${fichier%-}" --character "$index"
done < <("$rendu" --list-characters)

artefacts=build/Ondrise_artefacts/Release
echo
echo "Voix d'origine : demo/voix.wav"
echo "VST3       : $artefacts/VST3/Ondrise.vst3"
echo "LV2        : $artefacts/LV2/Ondrise.lv2"
echo "Standalone : $artefacts/Standalone/Ondrise"
