#!/usr/bin/env bash
# Les attaques d'Ondrise face à ses pairs, sur le même matériau et dans le même passage : un clic
# de 0,8 toutes les 0,25 s sur une voyelle « a » à 150 Hz 36 dB plus bas (48 kHz mono, 3 s), rendu
# avec et sans les clics ; la différence est la réponse aux clics. Médianes de la largeur à −20 dB
# de la crête et du pré-écho (efficace de 10 à 1 ms avant la crête sur les 2 ms autour).
# Pairs : Rubber Band R2 et R3 en ligne de commande (paquet Debian rubberband-cli), hors ligne.
# Avec --personnages : chaque personnage qui passe par le chemin spectral face à sa hauteur seule.
# Avec --parole : la voix de démonstration à 48 kHz, distance log-spectrale de l'aller-retour
# +5 puis −5 et écart d'enveloppe à long terme à +7.
#   bash scripts/pairs.sh [--avant AUTRE-ondrise-render] [--personnages] [--parole]
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

rendu="$racine/build/bin/ondrise-render"
attaques="$racine/build/bin/ondrise-attaques"
comparer="$racine/build/bin/ondrise-comparer"
avant="" personnages="" parole=""
while [ $# -gt 0 ]; do
    case "$1" in
        --avant) avant="$(realpath "$2")"; shift 2 ;;
        --personnages) personnages=1; shift ;;
        --parole) parole=1; shift ;;
        *) echo "pairs : option inconnue : $1" >&2; exit 2 ;;
    esac
done
for outil in "$rendu" "$attaques" "$comparer" ${avant:+"$avant"}; do
    [ -x "$outil" ] || { echo "pairs : $outil introuvable (cmake --build build)" >&2; exit 1; }
done
command -v rubberband > /dev/null || { echo "pairs : rubberband introuvable (apt-get install rubberband-cli)" >&2; exit 1; }

travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
cd "$travail"
"$attaques" materiau . > /dev/null

# Largeur et pré-écho d'un rendu fait par la commande donnée, à laquelle s'ajoutent SORTIE ENTREE.
mesurer() {
    rm -f avec.wav sans.wav
    "$@" sans.wav lit.wav > /dev/null 2>&1
    "$@" avec.wav clics.wav > /dev/null 2>&1
    "$attaques" clics avec.wav sans.wav | sed -E 's/largeur ([0-9.]+) ms ; pre-echo (-?[0-9.]+) dB.*/\1 ms | \2 dB/; s/\./,/g; s/-/−/g'
}
ondrise() {
    local outil="$1" sortie="${*: -2:1}" entree="${*: -1}"
    "$outil" "$entree" -o "$sortie" --bits 32f "${@:2:$#-3}"
}
rb() { local moteur="$1" demiTons="$2" sortie="$3" entree="$4"; rubberband "$moteur" -p "$demiTons" "$entree" "$sortie"; }
signe() { echo "$1" | sed -E 's/^([0-9])/+\1/; s/-/−/'; }

echo "| réglage | rendu | largeur | pré-écho |"
echo "|---|---|---|---|"
for reglage in pitch=5 pitch=-5 pitch=7 pitch=-7 pitch=12 pitch=-12 formant=4 formant=-4; do
    etiquette="${reglage%%=*} $(signe "${reglage#*=}")"
    [ -n "$avant" ] && echo "| $etiquette | Ondrise avant | $(mesurer ondrise "$avant" --param "$reglage") |"
    echo "| $etiquette | Ondrise | $(mesurer ondrise "$rendu" --param "$reglage") |"
    if [ "${reglage%%=*}" = pitch ]; then
        echo "| $etiquette | Rubber Band R2 | $(mesurer rb -2 "${reglage#*=}") |"
        echo "| $etiquette | Rubber Band R3 | $(mesurer rb -3 "${reglage#*=}") |"
    fi
done

if [ -n "$personnages" ]; then
    echo
    echo "| personnage | rendu | personnage : largeur | pré-écho | sa hauteur seule : largeur | pré-écho |"
    echo "|---|---|---|---|---|---|"
    for cas in "Minimoys:8" "Géant:-7" "Robot:0" "Extraterrestre:3" "Démon:-12" "Accéléré:5" "Ralenti:-5" "Arpège:0"; do
        nom="${cas%%:*}" hauteur="${cas#*:}"
        for outil in ${avant:+"$avant"} "$rendu"; do
            etiquette=$( [ "$outil" = "$avant" ] && echo "Ondrise avant" || echo Ondrise)
            # Une hauteur nulle passe tout droit : le chemin spectral n'y est pas.
            seule=$( [ "$hauteur" = 0 ] && echo "(chemin sec) | —" || mesurer ondrise "$outil" --param "pitch=$hauteur")
            # Le gate d'Arpège s'ouvre à chaque pas, sur les clics mêmes (un pas de 125 ms à 120 BPM) :
            # ouvert en grand, seules les notes du motif restent.
            echo "| $nom | $etiquette | $(mesurer ondrise "$outil" --character "$nom" $( [ "$nom" = Arpège ] && echo --param gate=100)) | $seule |"
        done
    done
fi

if [ -n "$parole" ]; then
    bash "$racine/scripts/voix-demo.sh" voix.wav 48000
    echo
    echo "| rendu | aller-retour +5/−5 : distance log-spectrale | +7 : écart d'enveloppe à long terme |"
    echo "|---|---|---|"
    for outil in ${avant:+"$avant"} "$rendu"; do
        "$outil" voix.wav -o p5.wav --bits 32f --param pitch=5 > /dev/null
        "$outil" p5.wav -o ar.wav --bits 32f --param pitch=-5 > /dev/null
        "$outil" voix.wav -o p7.wav --bits 32f --param pitch=7 > /dev/null
        distance=$("$comparer" voix.wav ar.wav | sed -E 's/.*distance log-spectrale ([0-9.]+) dB/\1 dB/')
        enveloppe=$("$attaques" enveloppe voix.wav p7.wav | sed -E 's/.*terme ([0-9.]+) dB/\1 dB/')
        echo "| $( [ "$outil" = "$avant" ] && echo "Ondrise avant" || echo Ondrise) | ${distance/./,} | ${enveloppe/./,} |"
    done
fi
