# À sourcer : un préfixe Wine gardé hors du dépôt (créé une fois, ~700 Mo) et une session
# Wine ouverte avant les programmes Windows et fermée après. Un wineserver lancé par CTest ou par
# Ninja garderait leurs tubes ouverts : on le démarre ici, détaché.
export WINEPREFIX="${ONDRISE_WINEPREFIX:-${ONDRISE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ondrise}/wine}"
export WINEDEBUG=-all
# Sans Mono ni Gecko : ni boîte de dialogue, ni téléchargement.
export WINEDLLOVERRIDES="mscoree,mshtml="

ouvrir_wine() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$(dirname "$WINEPREFIX")"
        local debut=$SECONDS
        wine wineboot -i < /dev/null > /dev/null 2>&1
        wineserver -w
        echo "préfixe Wine créé en $((SECONDS - debut)) s : $WINEPREFIX" >&2
    fi
    wineserver -p < /dev/null > /dev/null 2>&1 || true   # déjà là : on le garde
    wine wineboot < /dev/null > /dev/null 2>&1
}

fermer_wine() {
    wineserver -k > /dev/null 2>&1 || true
}
