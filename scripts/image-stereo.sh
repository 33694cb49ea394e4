#!/usr/bin/env bash
# L'image stéréo d'Ondrise mesurée sur la voix de démonstration à 48 kHz, mise en paires : deux
# canaux identiques, chacun avec son dither à −90 dBFS, la droite retardée de 0,25 ms, la droite
# 3 dB plus bas, la gauche seule. Imprime un tableau (côté/milieu, corrélation, équilibre,
# décalage) par réglage ; avec --image FICHIER.png, dessine aussi le milieu et le côté du rendu
# à +7 de la paire avec dither (et du rendu d'un autre ondrise-render, donné par --avant).
#   bash scripts/image-stereo.sh [--avant AUTRE-ondrise-render] [--image docs/spectres/image-stereo.png]
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

rendu="$racine/build/bin/ondrise-render"
comparer="$racine/build/bin/ondrise-comparer"
avant="" image=""
while [ $# -gt 0 ]; do
    case "$1" in
        --avant) avant="$2"; shift 2 ;;
        --image) image="$2"; shift 2 ;;
        *) echo "image-stereo : option inconnue : $1" >&2; exit 2 ;;
    esac
done
for outil in "$rendu" "$comparer" ${avant:+"$avant"}; do
    [ -x "$outil" ] || { echo "image-stereo : $outil introuvable (cmake --build build)" >&2; exit 1; }
done

travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
cd "$travail"

bash "$racine/scripts/voix-demo.sh" voix.wav 48000
n=$(soxi -s voix.wav)
# Deux bruits indépendants, pris à deux endroits d'un même bruit reproductible : sox donne le même
# bruit à tous les canaux d'une synthèse. Uniforme d'amplitude a : a / √3 efficaces, −90 dBFS.
sox -R -n -r 48000 -c 1 -b 32 -e floating-point bruit.wav synth $((2 * n + 1))s whitenoise vol 0.0000548
sox bruit.wav b1.wav trim 0 "${n}s"
sox bruit.wav b2.wav trim "$((n + 1))s" "${n}s"
sox -M b1.wav b2.wav bruits.wav
sox voix.wav identiques.wav remix 1 1
sox -m -v 1 identiques.wav -v 1 bruits.wav dither.wav
sox voix.wav retard.wav remix 1 1 delay 0 12s trim 0 "${n}s"
sox voix.wav moins3.wav remix 1 1v0.70795
sox voix.wav gauche.wav remix 1 1v0

mesure() {
    "$comparer" --image "$1" | sed -E -e 's/cote\/milieu (-?[0-9.]+) dB ; correlation (-?[0-9.]+) ; equilibre [^(]*\(([^,]*), [0-9]+ trames\) ; decalage (-?[0-9]+) echantillons \(correlation ([0-9.]+)\) ; crete [^/]* \/ (.*) dBFS/\1 | \2 | \3 | \4 (\5) | \6/' \
                                -e 's/(-?[0-9]+)\.([0-9]+)/\1,\2/g; s/-/−/g; s/ a / à /; s/−inf/−∞/'
}

echo "| paire | réglage | côté/milieu (dB) | corrélation | équilibre des trames voisées (dB) | décalage (corrélation) | crête droite (dBFS) |"
echo "|---|---|---|---|---|---|---|"
for paire in identiques dither retard moins3 gauche; do
    echo "| $paire | entrée | $(mesure $paire.wav) |"
    for reglage in pitch=7 pitch=-5 formant=4 robot=100; do
        for outil in ${avant:+"$avant"} "$rendu"; do
            etiquette="$reglage"
            [ -n "$avant" ] && { [ "$outil" = "$avant" ] && etiquette="$reglage, avant" || etiquette="$reglage, après"; }
            "$outil" $paire.wav -o sortie.wav --bits 32f --param "$reglage" > /dev/null
            echo "| $paire | $etiquette | $(mesure sortie.wav) |"
        done
    done
done

if [ -n "$image" ]; then
    # Le milieu et le côté sur la même échelle (0 à −90 dB) : un côté sombre est une voix au centre.
    spectre() {
        sox "$1" -n remix "$2" rate 16k spectrogram -x 640 -y 129 -Z -20 -z 70 -t "$3" -c "" -o "$4"
    }
    images=()
    for outil in ${avant:+"$avant"} "$rendu"; do
        nom=$([ "$outil" = "$avant" ] && echo avant || echo apres)
        "$outil" dither.wav -o $nom.wav --bits 32f --param pitch=7 > /dev/null
        [ ${#images[@]} -eq 0 ] && { spectre $nom.wav 1v0.5,2v0.5 "milieu (G + D) / 2, pitch +7" milieu.png; images+=(milieu.png); }
        spectre $nom.wav 1v0.5,2v-0.5 "cote (G - D) / 2, pitch +7, $( [ $nom = avant ] && echo "avant : chaque canal decide seul" || echo "apres : canaux lies")" cote-$nom.png
        images+=(cote-$nom.png)
    done
    convert "${images[@]}" -append -strip -colors 64 -define png:exclude-chunks=date,time "$racine/$image"
    echo "image : $image"
fi
