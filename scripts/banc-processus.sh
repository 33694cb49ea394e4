#!/usr/bin/env bash
# Banc de processus entiers : ondrise-render contre la commande rubberband (R2, temps réel, formants
# préservés), pitch +7, sur les mêmes fichiers, démarrage compris. Chaque paire est lancée l'une
# après l'autre, RUNS fois ; on rapporte les médianes du temps processeur (utilisateur + système)
# et du temps écoulé, et le rapport des médianes processeur.
#   bash scripts/banc-processus.sh [RUNS]    (défaut 5 ; construire ondrise-render avant)
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

runs="${1:-5}"
rendu=build/bin/ondrise-render
for outil in "$rendu" espeak-ng sox rubberband /usr/bin/time; do
    command -v "$outil" >/dev/null || { echo "banc-processus : $outil introuvable (bash scripts/installer.sh, puis construire ondrise-render)" >&2; exit 1; }
done

dossier="$(mktemp -d)"
trap 'rm -rf "$dossier"' EXIT

bash scripts/voix-demo.sh "$dossier/phrase.wav"
# Une voix de 87 s et une de 2 s, en stéréo à 48 kHz.
sox "$dossier/phrase.wav" -r 48000 -c 2 "$dossier/longue.wav" repeat 20 trim 0 87
sox "$dossier/phrase.wav" -r 48000 -c 2 "$dossier/courte.wav" trim 0 2

# Temps processeur (s) et temps écoulé (s) d'une commande, sur une ligne.
mesurer() {
    /usr/bin/time -f "%U %S %e" -o "$dossier/temps" "$@" >/dev/null 2>&1
    awk '{ printf "%.3f %.3f\n", $1 + $2, $3 }' "$dossier/temps"
}

mediane() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "charge : $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cœurs ; $runs paires par fichier"
printf "%-8s %14s %14s %14s %14s %8s\n" fichier "ondrise cpu s" "ondrise réel s" "rubberband cpu" "rubberband réel" rapport
for nom in longue courte; do
    entree="$dossier/$nom.wav"
    : > "$dossier/a"; : > "$dossier/b"
    for _ in $(seq "$runs"); do
        mesurer "$rendu" "$entree" -o "$dossier/ondrise.wav" --param pitch=7 >> "$dossier/a"
        mesurer rubberband -2 --realtime -F -p 7 "$entree" "$dossier/rubberband.wav" >> "$dossier/b"
    done
    a_cpu=$(cut -d' ' -f1 "$dossier/a" | mediane); a_reel=$(cut -d' ' -f2 "$dossier/a" | mediane)
    b_cpu=$(cut -d' ' -f1 "$dossier/b" | mediane); b_reel=$(cut -d' ' -f2 "$dossier/b" | mediane)
    printf "%-8s %14s %14s %14s %14s %8s\n" "$nom" "$a_cpu" "$a_reel" "$b_cpu" "$b_reel" \
        "$(awk -v a="$a_cpu" -v b="$b_cpu" 'BEGIN { printf "%.2f", a / b }')"
done
