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
    tenir_bureau
}

# Le bureau de Wine (explorer.exe /desktop) se ferme une seconde après le départ du dernier programme
# qui s'en servait ; le premier programme à fenêtre qui vient ensuite le relance et lui lègue sa sortie
# d'erreur. Lancé par CTest, ce programme laisse ainsi le tube de CTest au bureau, qui le tient
# jusqu'à ce que plus aucun programme Windows ne tourne : le test paraît durer toute la suite (le
# premier test du réseau, 1 s, comptait 130 à 205 s, et prenait l'une des deux places de CTest).
# Un cmd.exe détaché, qui attend sur un tube nommé où personne n'écrit, se sert du bureau toute la
# session ; rundll32 fait ensuite naître le bureau, ses sorties sur /dev/null, avant tout test.
tenir_bureau() {
    local tube pret tenu debut=$SECONDS
    tube=$(mktemp -u)
    pret=$(mktemp)
    mkfifo "$tube"
    exec {tenu}<> "$tube"
    rm -f "$tube"
    setsid wine cmd.exe /k "echo pret" <&"$tenu" > "$pret" 2> /dev/null &
    exec {tenu}>&-
    until grep -q pret "$pret"; do
        [ $((SECONDS - debut)) -lt 120 ] || { rm -f "$pret"; echo "erreur : cmd.exe ne tient pas le bureau de Wine" >&2; return 1; }
        sleep 0.1
    done
    rm -f "$pret"
    wine rundll32.exe user32.dll,GetDesktopWindow < /dev/null > /dev/null 2>&1
}

fermer_wine() {
    wineserver -k > /dev/null 2>&1 || true
}
