# À sourcer : chaque étape d'un script mesurée, temps réel et temps processeur (utilisateur +
# système, processus enfants compris), puis un tableau à la fin.
#   etape NOM commande…      lance la commande et note ses durées
#   bilan_etapes             écrit le tableau (aussi dans $ONDRISE_DUREES s'il est donné)
declare -a _etapes=()

etape() {
    local nom="$1"; shift
    local mesure
    mesure=$(mktemp)
    local TIMEFORMAT="%R %U %S"
    # La mesure de « time » va dans le fichier ; la sortie d'erreur de la commande reste la nôtre.
    { time "$@" 2>&4 ; } 4>&2 2>"$mesure" || { local code=$?; rm -f "$mesure"; return "$code"; }
    local reel utilisateur systeme
    read -r reel utilisateur systeme < "$mesure"
    rm -f "$mesure"
    _etapes+=("$nom|$reel|$(awk -v u="$utilisateur" -v s="$systeme" 'BEGIN { printf "%.1f", u + s }')")
    echo "== $nom : $(awk -v r="$reel" 'BEGIN { printf "%d min %02d s", r / 60, r % 60 }')" >&2
}

bilan_etapes() {
    {
        echo "| Étape | temps réel | minutes-processeur |"
        echo "|---|---|---|"
        local ligne total_r=0 total_c=0
        for ligne in "${_etapes[@]}"; do
            IFS='|' read -r nom reel cpu <<< "$ligne"
            awk -v n="$nom" -v r="$reel" -v c="$cpu" \
                'BEGIN { printf "| %s | %d min %02d s | %.1f |\n", n, r / 60, r % 60, c / 60 }'
            total_r=$(awk -v a="$total_r" -v b="$reel" 'BEGIN { print a + b }')
            total_c=$(awk -v a="$total_c" -v b="$cpu" 'BEGIN { print a + b }')
        done
        awk -v r="$total_r" -v c="$total_c" \
            'BEGIN { printf "| **total** | **%d min %02d s** | **%.1f** |\n", r / 60, r % 60, c / 60 }'
    } | tee ${ONDRISE_DUREES:+"$ONDRISE_DUREES"}
}
