#!/usr/bin/env bash
# Installe, construit, puis fait dire une phrase à espeak-ng et la fait passer dans Ondrise.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

bash scripts/installer.sh
bash scripts/construire.sh

rendu=build/bin/ondrise-render
mkdir -p demo
espeak-ng -v fr -s 135 -w demo/voix.wav \
    "Bonjour ! Je suis Ondrise. Ma voix change de note, de timbre et de caractère, en temps réel."

rendre() {
    local nom="$1"; shift
    "$rendu" demo/voix.wav -o "demo/$nom.wav" "$@"
    echo "  demo/$nom.wav"
}

echo "Rendus :"
rendre repos
rendre moitie-seche --param mix=50 --param sortie=-3
rendre quinte --param pitch=7
rendre formant-plus5 --param formant=5
rendre robot --param robot=100
rendre anneau --param ring=100 --param freqRing=90

artefacts=build/Ondrise_artefacts/Release
echo
echo "Voix d'origine : demo/voix.wav"
echo "VST3       : $artefacts/VST3/Ondrise.vst3"
echo "LV2        : $artefacts/LV2/Ondrise.lv2"
echo "Standalone : $artefacts/Standalone/Ondrise"
