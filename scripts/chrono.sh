# À sourcer : chaque étape d'un script mesurée, temps réel et temps processeur (utilisateur +
# système, processus enfants compris), puis un tableau à la fin.
#   etape NOM commande…      lance la commande et note ses durées
#   en_fond NOM commande…    lance la commande à côté des étapes qui suivent, mesurée à part
#   attendre_fond NOM        l'attend (son journal si elle échoue) et la note au tableau
#   bilan_etapes             écrit le tableau (aussi dans $ONDRISE_DUREES s'il est donné)
declare -a _etapes=()
declare -A _fonds=()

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

# Petit-enfant de ce script, dans son propre groupe (pour l'arrêter d'un coup) : ce script ne la
# récolte pas, si bien que son temps de processeur ne s'ajoute pas à l'étape pendant laquelle elle
# finit ; elle le mesure elle-même. Pas de setsid : une autre session est un autre groupe du
# planificateur (autogroup), à parts égales avec tout le reste, et nice n'y ferait plus rien.
en_fond() {
    local nom="$1"; shift
    local dossier
    dossier=$(mktemp -d)
    _fonds[$nom]="$dossier"
    ( set -m
      bash -c 'TIMEFORMAT="%R %U %S"; { time "$@" > "$0/journal" 2>&1 ; } 2> "$0/mesure"; echo $? > "$0/code"' \
          "$dossier" "$@" < /dev/null &
      echo $! > "$dossier/pid" )
    echo "== $nom : en fond" >&2
}

attendre_fond() {
    local nom="$1" dossier="${_fonds[$1]}"
    # Tuée du dehors, l'étape n'écrirait jamais son code : son PID disparu, elle a échoué (le code
    # est relu une fois, écrit juste avant la sortie).
    while [ ! -f "$dossier/code" ]; do
        if ! kill -0 "$(cat "$dossier/pid")" 2>/dev/null && [ ! -f "$dossier/code" ]; then
            cat "$dossier/journal" >&2 2>/dev/null
            echo "erreur : l'étape en fond « $nom » s'est arrêtée sans code de sortie" >&2
            unset "_fonds[$nom]"
            rm -rf "$dossier"
            return 1
        fi
        sleep 1
    done
    local code reel utilisateur systeme
    code=$(cat "$dossier/code")
    if [ "$code" -ne 0 ]; then
        cat "$dossier/journal" >&2
        return "$code"
    fi
    read -r reel utilisateur systeme < <(tail -n 1 "$dossier/mesure")
    _etapes+=("$nom|$reel|$(awk -v u="$utilisateur" -v s="$systeme" 'BEGIN { printf "%.1f", u + s }')|fond")
    unset "_fonds[$nom]"
    rm -rf "$dossier"
    echo "== $nom : $(awk -v r="$reel" 'BEGIN { printf "%d min %02d s", r / 60, r % 60 }') en fond" >&2
}

# À la sortie (un échec en route compris) : ce qui tourne encore en fond s'arrête.
arreter_fonds() {
    local dossier
    for dossier in "${_fonds[@]}"; do
        [ -f "$dossier/code" ] || kill -- "-$(cat "$dossier/pid")" 2>/dev/null || true
        rm -rf "$dossier"
    done
}

bilan_etapes() {
    {
        echo "| Étape | temps réel | minutes-processeur |"
        echo "|---|---|---|"
        local ligne total_r=0 total_c=0
        for ligne in "${_etapes[@]}"; do
            IFS='|' read -r nom reel cpu fond <<< "$ligne"
            # Le temps réel d'une étape en fond se passe pendant les autres : hors du total.
            awk -v n="$nom" -v r="$reel" -v c="$cpu" -v f="${fond:+ (en fond)}" \
                'BEGIN { printf "| %s | %d min %02d s%s | %.1f |\n", n, r / 60, r % 60, f, c / 60 }'
            [ -n "$fond" ] || total_r=$(awk -v a="$total_r" -v b="$reel" 'BEGIN { print a + b }')
            total_c=$(awk -v a="$total_c" -v b="$cpu" 'BEGIN { print a + b }')
        done
        awk -v r="$total_r" -v c="$total_c" \
            'BEGIN { printf "| **total** | **%d min %02d s** | **%.1f** |\n", r / 60, r % 60, c / 60 }'
    } | tee ${ONDRISE_DUREES:+"$ONDRISE_DUREES"}
}
