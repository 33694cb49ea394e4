#!/usr/bin/env bash
# La partie Windows des tests, sous Wine, après scripts/construire.sh (build/) et
# scripts/construire-windows.sh (build-windows/) :
#   1. les tests du moteur, de la coquille (hôte VST3 chargeant le module Windows), du réseau et des
#      fils concurrents ;
#   2. ondrise-render.exe sur la voix de démonstration : au repos (identique à l'entrée), quinte,
#      Robot et Arpège, puis une paire stéréo aux canaux distincts (quinte, Démon), comparés au
#      rendu Linux des mêmes réglages ; puis au repos et à la quinte de 44,1 à 192 kHz, identiques
#      à l'octet au rendu Linux ;
#   3. la fenêtre du module ouverte puis fermée dans un hôte Windows sous Xvfb, capturée et comparée
#      à celle de Linux ;
#   4. le membre du module Windows face au chef Linux, sur 127.0.0.1.
# Usage : scripts/tests-windows.sh [tests] [rendus] [fenetre] [reseau]
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

# Sous Wine, la fenêtre cachée où JUCE reçoit ses messages ne se crée pas sans serveur X : les
# messages postés par un autre fil se perdent (connexions du réseau, rappels). Toute la partie
# Windows tourne donc sur un même Xvfb, Wine compris.
if [ -z "${ONDRISE_XVFB_WINDOWS:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24 -noreset" env ONDRISE_XVFB_WINDOWS=1 bash "$0" "$@"
fi

linux="$racine/build"
windows="$racine/build-windows"
vst3_linux="$linux/Ondrise_artefacts/Release/VST3/Ondrise.vst3"
vst3_windows="$windows/Ondrise_artefacts/Release/VST3/Ondrise.vst3/Contents/x86_64-win/Ondrise.vst3"
comparer="$linux/bin/ondrise-comparer"

travail=$(mktemp -d)
source scripts/wine.sh
fin() {
    fermer_wine
    rm -rf "$travail"
}
trap fin EXIT
ouvrir_wine

chrono() {
    local nom="$1"; shift
    local debut=$SECONDS
    "$@"
    echo "durée $nom : $((SECONDS - debut)) s"
}

# 1. Les exécutables de tests, lancés par CTest à travers Wine (l'émulateur de la chaîne croisée).
tests_sous_wine() {
    local rapport="$travail/tests.xml" code=0
    ctest --test-dir "$windows" --output-on-failure -j2 --timeout 900 --output-junit "$rapport" || code=$?
    [ "$code" -eq 0 ] && return 0
    # Il arrive (rarement) que Wine manque le lancement d'un programme : rien n'est écrit, pas même
    # l'en-tête de GoogleTest. Si c'est le cas de tous les échecs, eux seuls sont relancés, une fois ;
    # un test qui a tourné et échoué, lui, fait échouer la partie.
    local muets
    muets=$(python3 - "$rapport" <<'FIN'
import sys, xml.etree.ElementTree as arbre
echecs = [c for c in arbre.parse(sys.argv[1]).getroot().iter('testcase') if c.get('status') == 'fail']
muets = [c.get('name') for c in echecs if 'Running' not in (c.findtext('system-out') or '')]
print(' '.join(muets) if echecs and len(muets) == len(echecs) else '')
FIN
)
    [ -n "$muets" ] || return "$code"
    echo "Wine n'a pas lancé : $muets ; relancés une fois"
    ctest --test-dir "$windows" --output-on-failure -j2 --timeout 900 --rerun-failed
}

# 2. Rendus : Windows contre Linux, mêmes réglages, sortie en flottants 32 bits. Chaque cas est rendu
# deux fois par plate-forme : par ondrise-render, et par ondrise-render-x87, où les fonctions
# mathématiques et les plans FFTW sont les mêmes des deux côtés ; ceux-là doivent être identiques à
# l'octet, ce qui montre que tout écart des premiers vient des arrondis des bibliothèques.
rendus() {
    (
        cd "$travail"
        bash "$racine/scripts/voix-demo.sh" voix.wav
        # Une paire stéréo aux canaux distincts (la droite 3 dB plus bas et retardée de 12
        # échantillons) : les canaux y décident ensemble.
        sox voix.wav stereo.wav remix 1 1v0.7 delay 0 12s
        local cas=("repos voix.wav" "quinte voix.wav --param pitch=7" "robot voix.wav --character robot"
                   "arpege voix.wav --character arpege" "stereo-quinte stereo.wav --param pitch=7"
                   "stereo-demon stereo.wav --character demon")
        for c in "${cas[@]}"; do
            read -r -a reglages <<< "$c"
            local nom="${reglages[0]}" entree="${reglages[1]}"
            for variante in "" -x87; do
                "$linux/bin/ondrise-render$variante" "$entree" -o "linux$variante-$nom.wav" --bits 32f "${reglages[@]:2}"
                wine "$windows/bin/ondrise-render$variante.exe" "$entree" -o "windows$variante-$nom.wav" --bits 32f \
                    "${reglages[@]:2}" < /dev/null
            done
            if [ "$nom" = repos ]; then
                printf '%-7s Windows / entrée           : ' "$nom"
                "$comparer" voix.wav "windows-$nom.wav" --identiques
            fi
            printf '%-7s mêmes maths, Windows / Linux : ' "$nom"
            "$comparer" "linux-x87-$nom.wav" "windows-x87-$nom.wav" --identiques
            printf '%-7s Windows / Linux            : ' "$nom"
            if ! "$comparer" "linux-$nom.wav" "windows-$nom.wav" --pic-max -80 > ecart.txt; then
                # Au-delà de −80 dBFS : même hauteur, même niveau, même spectre exigés.
                printf '%s\n%-7s   (au-delà de −80 dBFS : hauteur, niveau, distance ≤ 1 dB) ' "$(cat ecart.txt)" ""
                "$comparer" "linux-$nom.wav" "windows-$nom.wav" --proches > ecart.txt || { cat ecart.txt; return 1; }
            fi
            cat ecart.txt
        done

        # Aux fréquences des studios, la trame suit la fréquence (2048 points à 44,1 kHz, 8192 à
        # 192 kHz) : 3 s de la voix à chacune, au repos et à la quinte, rendues par lots (un
        # lancement par plate-forme et par réglage) ; Windows doit rendre les octets de Linux, fichier
        # entier (le repos égal à l'entrée, à chaque fréquence : HoteVst3 sous Wine). Sans la
        # variante x87 : à 8192 points, elle ne rend déjà plus les octets d'ondrise-render sous
        # Linux même, ni sous Windows ceux de Linux.
        local frequences=(44100 48000 88200 96000 176400 192000) voix=()
        for f in "${frequences[@]}"; do
            sox voix.wav -r "$f" "voix-$f.wav" trim 0 3
            voix+=("voix-$f.wav")
        done
        for c in "repos" "quinte --param pitch=7"; do
            read -r -a reglages <<< "$c"
            local nom="${reglages[0]}"
            "$linux/bin/ondrise-render" "${voix[@]}" --output-dir "linux-$nom" -j 2 --bits 32f "${reglages[@]:1}" > /dev/null
            wine "$windows/bin/ondrise-render.exe" "${voix[@]}" --output-dir "windows-$nom" -j 2 --bits 32f \
                "${reglages[@]:1}" < /dev/null > /dev/null
            for f in "${frequences[@]}"; do
                local fichier="voix-$f.wav"
                printf '%-16s Windows / Linux : ' "$nom $f Hz"
                if cmp -s "linux-$nom/$fichier" "windows-$nom/$fichier"; then
                    echo "identiques à l'octet"
                else
                    "$comparer" "linux-$nom/$fichier" "windows-$nom/$fichier"
                    return 1
                fi
            done
        done
    )
}

# Lance un hôte (commande donnée) qui ouvre la fenêtre, capture l'écran sous la fenêtre jusqu'à ce
# qu'elle ressemble à la référence (ou sans référence, une fois peinte), puis referme l'hôte.
capturer() {
    local capture="$1" reference="$2"; shift 2
    local sortie="$travail/hote.out"
    mkfifo "$travail/hote.in"
    "$@" < "$travail/hote.in" > "$sortie" 2> "$travail/hote.err" &
    local hote=$!
    exec {entree}> "$travail/hote.in"
    local debut=$SECONDS taille=""
    while [ -z "$taille" ] && [ $((SECONDS - debut)) -lt 120 ] && kill -0 "$hote" 2>/dev/null; do
        taille=$(sed -n 's/^ouvert \([0-9]*\) \([0-9]*\)\r\{0,1\}$/\1x\2/p' "$sortie")
        sleep 0.2
    done
    [ -n "$taille" ] || { cat "$sortie" "$travail/hote.err" >&2; echo "erreur : la fenêtre ne s'est pas ouverte ($*)" >&2; return 1; }
    # La peinture est asynchrone : on capture jusqu'à ce que l'image se stabilise en ressemblant.
    local ok=""
    while [ $((SECONDS - debut)) -lt 180 ]; do
        import -window root -crop "$taille+0+0" +repage "$capture"
        if [ -z "$reference" ]; then
            [ "$(convert "$capture" -format '%[fx:standard_deviation>0.05]' info:)" = 1 ] && { ok=1; break; }
        elif ressemble "$capture" "$reference" > /dev/null; then
            ok=1; break
        fi
        sleep 0.5
    done
    echo >&"$entree"
    exec {entree}>&-
    local code=0
    wait "$hote" || code=$?
    rm -f "$travail/hote.in"
    [ "$code" -eq 0 ] && grep -q '^ferme' "$sortie" || { cat "$travail/hote.err" >&2; echo "erreur : l'hôte ne s'est pas fermé proprement ($code)" >&2; return 1; }
    [ -n "$ok" ] || { echo "erreur : capture $capture jamais conforme" >&2; return 1; }
}

# Compare deux captures sur une grille de points (tous les 20 pixels) : au plus 10 % des points
# s'écartent de plus de 12 % (les textes sont dessinés par GDI sous Windows, par FreeType sous Linux).
ressemble() {
    local a="$1" b="$2"
    [ "$(identify -format '%wx%h' "$a")" = "$(identify -format '%wx%h' "$b")" ] || return 1
    local l h
    read -r l h < <(identify -format '%w %h\n' "$a")
    local grille="$((l / 20))x$((h / 20))!"
    local differents pa pb
    pa=$(mktemp --suffix=.png) pb=$(mktemp --suffix=.png)
    convert "$a" -sample "$grille" "$pa"
    convert "$b" -sample "$grille" "$pb"
    differents=$(compare -metric AE -fuzz 12% "$pa" "$pb" null: 2>&1 || true)
    rm -f "$pa" "$pb"
    local total=$(( (l / 20) * (h / 20) ))
    echo "$differents points différents sur $total"
    [ "${differents%%.*}" -le $((total / 10)) ]
}

fenetre() {
    local captures="$windows/captures"
    mkdir -p "$captures"
    # Un Xvfb nu n'a pas les atomes qu'un gestionnaire de fenêtres crée ; JUCE les cherche sans les
    # créer (BadAtom) : xprop les fait exister avant l'hôte.
    local atomes="WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE"
    atomes+=" _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_STATE_HIDDEN _NET_WM_WINDOW_TYPE_NORMAL"
    for a in $atomes; do xprop -root -f ONDRISE_ATOME 32a -set ONDRISE_ATOME "$a"; done
    capturer "$captures/fenetre-linux.png" '' "$linux/bin/ondrise-hote" "$vst3_linux" --fenetre
    capturer "$captures/fenetre-windows.png" "$captures/fenetre-linux.png" wine "$windows/bin/ondrise-hote.exe" "$vst3_windows" --fenetre
    printf 'fenêtre Windows / Linux : '
    ressemble "$captures/fenetre-windows.png" "$captures/fenetre-linux.png"
    echo "captures : $captures/fenetre-windows.png, $captures/fenetre-linux.png"
}

# 4. Le chef Linux écoute ; le module Windows, chargé dans l'hôte sous Wine, s'annonce avec sa fiche
# complète, applique un réglage du chef, puis part quand l'hôte se ferme.
attendre_ligne() {
    local motif="$1" fichier="$2" debut=$SECONDS
    until grep -q -- "$motif" "$fichier"; do
        [ $((SECONDS - debut)) -lt 120 ] || { echo "erreur : « $motif » jamais vu" >&2; cat "$fichier" >&2; return 1; }
        sleep 0.2
    done
}

reseau() {
    export BRIMELA_PORT_ESSAI=$((30000 + RANDOM % 2000 * 6))
    local chef_out="$travail/chef.out" hote_out="$travail/membre.out"
    mkfifo "$travail/chef.in" "$travail/membre.in"
    "$linux/bin/ondrise-chef" --json < "$travail/chef.in" > "$chef_out" 2>&1 &
    local chef=$!
    exec {vers_chef}> "$travail/chef.in"
    attendre_ligne '"ecoute"' "$chef_out"
    wine "$windows/bin/ondrise-hote.exe" "$vst3_windows" < "$travail/membre.in" > "$hote_out" 2>&1 &
    local hote=$!
    exec {vers_hote}> "$travail/membre.in"
    # L'analyse du module par l'hôte crée une première instance, aussitôt détruite : on règle la
    # dernière arrivée, une fois l'hôte prêt.
    attendre_ligne '^ouvert' "$hote_out"
    attendre_ligne '"evenement": "arrivee".*"plugin": "Ondrise"' "$chef_out"
    local numero
    numero=$(sed -n 's/^{"evenement": "arrivee", "instance": \([0-9]*\),.*/\1/p' "$chef_out" | tail -n 1)
    grep -q "\"arrivee\", \"instance\": $numero, .*\"id\": \"sortie\"" "$chef_out"
    # Un réglage du chef : le membre Windows l'applique et renvoie sa liste, que le chef montre.
    echo "set $numero sortie -6" >&"$vers_chef"
    attendre_ligne "\"evenement\": \"parametre\", \"instance\": $numero, \"id\": \"sortie\", .*\"brut\": -6.0" "$chef_out"
    echo >&"$vers_hote"
    exec {vers_hote}>&-
    wait "$hote"
    attendre_ligne "\"evenement\": \"depart\", \"instance\": $numero" "$chef_out"
    kill "$chef"
    wait "$chef" || true
    exec {vers_chef}>&-
    echo "membre Windows / chef Linux : annonce (fiche complète), réglage appliqué et renvoyé, départ"
}

# Sans argument, toutes les parties ; sinon celles nommées (tests, rendus, fenetre, reseau).
parties=("$@")
[ ${#parties[@]} -gt 0 ] || parties=(tests rendus fenetre reseau)
for partie in "${parties[@]}"; do
    case "$partie" in
        tests)   chrono "tests sous Wine" tests_sous_wine ;;
        rendus)  chrono "rendus" rendus ;;
        fenetre) chrono "fenêtre" fenetre ;;
        reseau)  chrono "réseau" reseau ;;
        *) echo "erreur : partie inconnue « $partie » (tests, rendus, fenetre, reseau)" >&2; exit 2 ;;
    esac
done
