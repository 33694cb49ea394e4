#!/usr/bin/env bash
# Installe les paquets de dist/ (scripts/paquets.sh) comme un utilisateur, vérifie ce qu'ils posent et
# ce qui marche une fois installé, puis les retire et vérifie qu'il ne reste rien.
#   deb      apt-get install ./dist/ondrise_VERSION_amd64.deb, outils depuis /usr/bin (le micro virtuel et
#            son service utilisateur compris), lv2ls et
#            lv2info, sord_validate avec les schémas de LV2, les défauts dans jalv, l'hôte VST3 des tests sur /usr/lib/vst3/Ondrise.vst3, les préréglages VST3 et
#            LV2 installés (ceux-ci par lilv), les ports atome du LV2 installé (optionnels, le son
#            passe sans eux), puis apt-get remove --purge
#   windows  l'installeur sous Wine, en silence (/S) : fichiers et registre, le VST3 installé dans
#            l'hôte VST3 des tests, ondrise-render.exe du dossier d'installation, puis la
#            désinstallation silencieuse ; et l'archive portable
# Usage : scripts/tests-paquets.sh [deb] [windows]   (sans argument : les deux)
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

version=$(head -n 1 VERSION)
# Les personnages et les paramètres que les paquets doivent porter : ceux de la construction.
personnages=$(build/bin/ondrise-render --list-characters | grep -c .)
lignes_parametres=$(build/bin/ondrise-render --list-params | grep -c .)
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT

sudo_si_besoin=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_si_besoin=(sudo)
fi

chrono() {
    local nom="$1"; shift
    local debut=$SECONDS
    "$@"
    echo "durée $nom : $((SECONDS - debut)) s"
}

echec() {
    echo "erreur : $*" >&2
    return 1
}

# Le journal d'un exécutable de tests : chaque suite nommée a tourné, et aucune épreuve n'a échoué.
suites_passees() {
    local journal="$1" suite; shift
    grep -q '^\[  PASSED  \]' "$journal" && ! grep -q '^\[  FAILED  \]' "$journal" || return 1
    for suite in "$@"; do
        grep -Eq "^\[-+\] [0-9]+ tests? from $suite[[:space:]]*$" "$journal" || return 1
    done
}

voix() {
    bash scripts/voix-demo.sh "$1"
}

# Les fichiers que le système connaît, hors journaux et caches régénérés.
instantane_linux() {
    find /usr /etc /opt /var/lib/dpkg/info -xdev 2>/dev/null | sort
}

# Un apt lancé ailleurs (mises à jour automatiques) tient le verrou de dpkg un moment : on l'attend
# au lieu d'échouer.
retirer_deb() {
    DEBIAN_FRONTEND=noninteractive "${sudo_si_besoin[@]}" apt-get -o DPkg::Lock::Timeout=300 remove --purge -y -qq ondrise > "$travail/apt.log" 2>&1
}

tests_deb() {
    local paquet="dist/ondrise_${version}_amd64.deb"
    [ -f "$paquet" ] || echec "$paquet absent (bash scripts/paquets.sh deb)"
    ! dpkg-query -W -f='${Status}' ondrise 2>/dev/null | grep -q "install ok" || echec "ondrise est déjà installé"

    instantane_linux > "$travail/avant.txt"
    DEBIAN_FRONTEND=noninteractive "${sudo_si_besoin[@]}" apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "./$paquet" > "$travail/apt.log" 2>&1 \
        || { cat "$travail/apt.log"; echec "apt-get install"; }
    # Un essai qui échoue en route retire quand même ce qu'il a posé : l'essai suivant part d'un
    # système propre.
    trap 'retirer_deb; rm -rf "$travail"' EXIT

    [ "$(command -v ondrise-render)" = /usr/bin/ondrise-render ] || echec "ondrise-render n'est pas dans /usr/bin"
    [ "$(/usr/bin/ondrise-render --list-params | grep -c .)" -eq "$lignes_parametres" ] || echec "ondrise-render --list-params"
    for f in /usr/bin/ondrise /usr/bin/ondrise-chef /usr/bin/ondrise-micro /usr/share/man/man1/ondrise-render.1.gz \
             /usr/share/man/man1/ondrise-chef.1.gz /usr/share/man/man1/ondrise-micro.1.gz /usr/lib/systemd/user/ondrise-micro.service /usr/lib/systemd/user/ondrise-console.service \
             /usr/share/applications/ondrise.desktop /usr/share/icons/hicolor/256x256/apps/ondrise.png; do
        [ -f "$f" ] || echec "$f absent"
    done
    echo "outils : /usr/bin/ondrise-render --list-params, ondrise, ondrise-chef, ondrise-micro, pages de manuel, .desktop et icône"

    # Le micro virtuel : sa version, sa page de manuel en français ; ses services utilisateur (le micro,
    # la console web) lisibles par systemd et pointant vers les programmes installés.
    [ "$(/usr/bin/ondrise-micro --version)" = "ondrise-micro $version" ] || echec "ondrise-micro --version"
    zcat /usr/share/man/man1/ondrise-micro.1.gz | grep -q '^\.SH NOM' || echec "page de manuel d'ondrise-micro sans NOM"
    mkdir -m 700 "$travail/run"
    local unite commande
    for unite in "ondrise-micro.service:/usr/bin/ondrise-micro" "ondrise-console.service:/usr/bin/ondrise-chef serve"; do
        commande="${unite#*:}"
        unite="/usr/lib/systemd/user/${unite%%:*}"
        grep -qx "ExecStart=$commande" "$unite" || echec "$unite ne lance pas $commande"
        grep -qx 'WantedBy=default.target' "$unite" || echec "$unite : systemctl --user enable n'aurait rien à activer"
        XDG_RUNTIME_DIR="$travail/run" systemd-analyze --user verify "$unite" > "$travail/unite.log" 2>&1 || { cat "$travail/unite.log"; echec "systemd-analyze verify $unite"; }
    done
    echo "micro virtuel : /usr/bin/ondrise-micro --version, page de manuel ; services utilisateur ondrise-micro et ondrise-console vérifiés par systemd-analyze"

    # Un rendu depuis /usr/bin donne les mêmes octets que celui de la construction.
    voix "$travail/voix.wav"
    /usr/bin/ondrise-render "$travail/voix.wav" -o "$travail/installe.wav" --character geant
    build/bin/ondrise-render "$travail/voix.wav" -o "$travail/construit.wav" --character geant
    cmp -s "$travail/installe.wav" "$travail/construit.wav" || echec "le rendu de /usr/bin diffère de celui de build/"
    echo "rendu : /usr/bin/ondrise-render --character geant, identique à celui de la construction"

    env -u LV2_PATH lv2ls | grep -qx "urn:brimela:ondrise" || echec "lv2ls ne liste pas urn:brimela:ondrise"
    local presets nom
    presets=$(env -u LV2_PATH lv2info urn:brimela:ondrise | sed -n '/^\tPresets:/,/^$/p' | sed 1d | sed 's/^[[:space:]]*//' | sed '/^$/d' | sort)
    [ "$(printf '%s\n' "$presets" | grep -c .)" -eq "$personnages" ] || { printf '%s\n' "$presets"; echec "lv2info : $personnages préréglages attendus"; }
    while IFS=$'\t' read -r _ nom _; do
        printf '%s\n' "$presets" | grep -qxF "$nom" || echec "préréglage LV2 « $nom » absent"
    done < <(build/bin/ondrise-render --list-characters)
    echo "LV2 : lv2ls liste urn:brimela:ondrise, lv2info ses $personnages personnages"

    # Les métadonnées du LV2 installé face aux schémas de LV2 (ceux de lv2-dev, sans les autres
    # greffons de la machine), et l'auteur sans adresse vide (qui vaudrait celle de dsp.ttl).
    local schemas
    mapfile -t schemas < <(dpkg -L lv2-dev | grep '\.ttl$')
    sord_validate "${schemas[@]}" /usr/lib/lv2/Ondrise.lv2/*.ttl > "$travail/sord.log" 2>&1 \
        || { cat "$travail/sord.log"; echec "sord_validate : le LV2 installé n'est pas conforme aux schémas de LV2"; }
    grep -q '^Found 0 errors' "$travail/sord.log" || { cat "$travail/sord.log"; echec "sord_validate : erreurs"; }
    env -u LV2_PATH lv2info urn:brimela:ondrise > "$travail/lv2info.txt"
    grep -q $'^\tAuthor:[[:space:]]*Brimela$' "$travail/lv2info.txt" || { cat "$travail/lv2info.txt"; echec "lv2info : auteur"; }
    ! grep -E $'^\tAuthor (Email|Homepage):[[:space:]]*(file:|$)' "$travail/lv2info.txt" \
        || echec "lv2info : adresse ou site de l'auteur vide"
    echo "LV2 : sord_validate sans erreur avec les schémas de lv2-dev, lv2info sans champ d'auteur vide"
    # jalv, l'hôte de référence de LV2 : son interface générique montre chaque réglage à son défaut.
    xvfb-run -a dbus-run-session -- /usr/bin/python3 scripts/jalv.py --lv2 /usr/lib/lv2 --render /usr/bin/ondrise-render \
        > "$travail/jalv.log" 2>&1 || { cat "$travail/jalv.log"; echec "jalv : les défauts des réglages du LV2 installé"; }
    echo "LV2 : jalv.gtk3 montre les $lignes_parametres réglages du LV2 installé à leur défaut"

    ONDRISE_VST3=/usr/lib/vst3/Ondrise.vst3 ONDRISE_PREREGLAGES_VST3=/usr/share/vst3/presets/Brimela/Ondrise \
    ONDRISE_LV2=/usr/lib/lv2/Ondrise.lv2 \
        xvfb-run -a build/tests/tests_shell --gtest_filter='HoteVst3.*:Prereglages*:PortsLv2.*:MetadonneesLv2.*' > "$travail/vst3.log" 2>&1 \
        || { cat "$travail/vst3.log"; echec "hôtes VST3 et LV2 sur les modules installés"; }
    suites_passees "$travail/vst3.log" HoteVst3 Prereglages PrereglagesLv2 PortsLv2 MetadonneesLv2 \
        || { cat "$travail/vst3.log"; echec "hôtes VST3 et LV2 : les suites HoteVst3, Prereglages, PrereglagesLv2, PortsLv2 et MetadonneesLv2 attendues"; }
    echo "VST3 : l'hôte des tests charge /usr/lib/vst3/Ondrise.vst3 et traite le son ; préréglages VST3 et LV2 installés (lilv) = personnages ; ports atome du LV2 installé optionnels, son sans eux"

    retirer_deb || { cat "$travail/apt.log"; echec "apt-get remove --purge"; }
    trap 'rm -rf "$travail"' EXIT
    instantane_linux > "$travail/apres.txt"
    if ! diff "$travail/avant.txt" "$travail/apres.txt" > "$travail/diff.txt"; then
        cat "$travail/diff.txt"
        echec "apt-get remove --purge n'a pas tout retiré (ou a retiré autre chose)"
    fi
    echo "retrait : apt-get remove --purge laisse /usr, /etc, /opt et la base de dpkg comme avant"
}

# Le lecteur C: du préfixe et le registre (machine et utilisateur), pour comparer avant et après ;
# hors dossiers temporaires, où le désinstalleur laisse sa propre copie (~nsu*.tmp) que Windows
# efface au redémarrage.
instantane_wine() {
    local dossier="$1"
    mkdir -p "$dossier"
    (cd "$WINEPREFIX/drive_c" && find . -path './users/*/Temp' -prune -o -path './windows/temp' -prune -o -print | sort) > "$dossier/fichiers.txt"
    local r
    for r in HKEY_LOCAL_MACHINE HKEY_CURRENT_USER; do
        wine regedit /E "$dossier/$r.reg" "$r\\Software" < /dev/null
        # Sans les réglages de Wine lui-même (Software\Wine), qu'il réécrit quand un programme ouvre
        # une fenêtre.
        iconv -f UTF-16 -t UTF-8 "$dossier/$r.reg" \
            | awk '/^\[/ { hors = index($0, "\\Software\\Wine") > 0 } ! hors' > "$dossier/$r.txt"
    done
}

cle_desinstallation='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ondrise'

attendre() {
    local quoi="$1"; shift
    local debut=$SECONDS
    until "$@"; do
        [ $((SECONDS - debut)) -lt 120 ] || echec "$quoi : jamais vu en 120 s"
        sleep 0.5
    done
}

desinstalle() {
    [ ! -e "$WINEPREFIX/drive_c/Program Files/Ondrise" ] && ! wine reg query "$cle_desinstallation" > /dev/null 2>&1 < /dev/null
}

# La copie temporaire du désinstalleur (~nsu*.tmp\Un.exe) ne tourne plus.
desinstalleur_termine() {
    ! pgrep -f 'nsu[^ ]*\.tmp' > /dev/null
}

tests_windows() {
    local installeur="dist/Ondrise-${version}-win64-setup.exe" archive="dist/Ondrise-${version}-win64.zip"
    [ -f "$installeur" ] && [ -f "$archive" ] || echec "$installeur ou $archive absent (bash scripts/paquets.sh windows)"

    # Un préfixe Wine neuf, à part : celui des tests n'est jamais touché. Sans winemenubuilder, Wine
    # ne recopie pas le raccourci du menu Démarrer dans les menus de la machine Linux.
    export ONDRISE_WINEPREFIX="$travail/wine"
    source scripts/wine.sh
    export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
    trap 'fermer_wine; rm -rf "$travail"' EXIT
    ouvrir_wine
    local c="$WINEPREFIX/drive_c"
    local programmes="$c/Program Files/Ondrise" communs="$c/Program Files/Common Files"

    instantane_wine "$travail/avant"
    wine "$installeur" /S < /dev/null || echec "l'installation silencieuse a échoué"

    local f
    for f in "$programmes/Ondrise.exe" "$programmes/ondrise-render.exe" "$programmes/Licence.txt" "$programmes/Desinstaller.exe" \
             "$communs/VST3/Ondrise.vst3/Contents/x86_64-win/Ondrise.vst3" \
             "$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ondrise.lnk"; do
        [ -f "$f" ] || echec "${f#"$c/"} absent après l'installation"
    done
    [ "$(find "$communs/VST3 Presets/Brimela/Ondrise" -name '*.vstpreset' | wc -l)" -eq "$personnages" ] || echec "$personnages préréglages VST3 attendus"
    wine reg query "$cle_desinstallation" /v DisplayVersion < /dev/null | grep -q "$version" || echec "clé de désinstallation absente"
    echo "installation silencieuse : Program Files\\Ondrise, Common Files\\VST3\\Ondrise.vst3, $personnages .vstpreset, menu Démarrer, clé de désinstallation ($version)"

    # Le module installé dans l'hôte VST3 des tests (chargement, latence, son), et ses préréglages.
    ONDRISE_VST3='C:\Program Files\Common Files\VST3\Ondrise.vst3\Contents\x86_64-win\Ondrise.vst3' \
    ONDRISE_PREREGLAGES_VST3='C:\Program Files\Common Files\VST3 Presets\Brimela\Ondrise' \
        wine build-windows/tests/tests_shell.exe --gtest_filter='HoteVst3.*:Prereglages.*' < /dev/null > "$travail/vst3.log" 2>&1 \
        || { cat "$travail/vst3.log"; echec "hôte VST3 sur le module installé"; }
    suites_passees "$travail/vst3.log" HoteVst3 Prereglages \
        || { cat "$travail/vst3.log"; echec "hôte VST3 : les suites HoteVst3 et Prereglages attendues"; }
    echo "VST3 : l'hôte des tests charge le module installé, traite le son ; les préréglages installés donnent les personnages"

    voix "$travail/voix.wav"
    wine "C:\\Program Files\\Ondrise\\ondrise-render.exe" "$travail/voix.wav" -o "$travail/installe.wav" --character robot < /dev/null
    wine build-windows/bin/ondrise-render.exe "$travail/voix.wav" -o "$travail/construit.wav" --character robot < /dev/null
    cmp -s "$travail/installe.wav" "$travail/construit.wav" || echec "le rendu du dossier d'installation diffère de celui de build-windows/"
    echo "rendu : ondrise-render.exe du dossier d'installation, identique à celui de la construction"

    # L'archive portable porte les mêmes fichiers que l'installeur.
    mkdir "$travail/zip"
    unzip -q "$archive" -d "$travail/zip"
    local base="$travail/zip/Ondrise-$version-win64" n=0
    while IFS= read -r f; do
        local installe
        case "$f" in
            ./VST3/*|"./VST3 Presets/"*) installe="$communs/${f#./}" ;;
            ./LISEZMOI.txt) continue ;;
            *) installe="$programmes/${f#./}" ;;
        esac
        cmp -s "$base/$f" "$installe" || echec "archive : ${f#./} diffère de l'installé"
        n=$((n + 1))
    done < <(cd "$base" && find . -type f)
    echo "archive portable : les $n mêmes fichiers que l'installeur"

    wine "C:\\Program Files\\Ondrise\\Desinstaller.exe" /S < /dev/null
    # Le désinstalleur se recopie dans le dossier temporaire, s'y relance et rend la main tout de suite.
    attendre "désinstallation" desinstalle
    attendre "fin du désinstalleur" desinstalleur_termine
    instantane_wine "$travail/apres"
    local ecart=""
    diff "$travail/avant/fichiers.txt" "$travail/apres/fichiers.txt" || ecart=oui
    for r in HKEY_LOCAL_MACHINE HKEY_CURRENT_USER; do
        diff "$travail/avant/$r.txt" "$travail/apres/$r.txt" || ecart=oui
    done
    [ -z "$ecart" ] || echec "la désinstallation n'a pas rendu le lecteur C: et le registre comme avant"
    echo "désinstallation silencieuse : fichiers et registre comme avant l'installation"
}

parties=("$@")
[ ${#parties[@]} -gt 0 ] || parties=(deb windows)
# Sous Wine, JUCE reçoit ses messages par une fenêtre cachée qu'il ne crée pas sans serveur X.
if [[ " ${parties[*]} " == *" windows "* ]] && [ -z "${ONDRISE_XVFB_WINDOWS:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24 -noreset" env ONDRISE_XVFB_WINDOWS=1 bash "$0" "${parties[@]}"
fi
for partie in "${parties[@]}"; do
    case "$partie" in
        deb)     chrono "paquet Debian installé" tests_deb ;;
        windows) chrono "installeur Windows sous Wine" tests_windows ;;
        *) echo "erreur : partie inconnue « $partie » (deb, windows)" >&2; exit 2 ;;
    esac
done
