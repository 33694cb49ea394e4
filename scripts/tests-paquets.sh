#!/usr/bin/env bash
# Installe les paquets de dist/ (scripts/paquets.sh) comme un utilisateur, vérifie ce qu'ils posent et
# ce qui marche une fois installé, puis les retire et vérifie qu'il ne reste rien.
#   deb      apt-get install ./dist/ondrise_VERSION_amd64.deb, outils depuis /usr/bin, lv2ls et
#            lv2info, l'hôte VST3 des tests sur /usr/lib/vst3/Ondrise.vst3 et les préréglages
#            installés, puis apt-get remove --purge
#   windows  l'installeur sous Wine, en silence (/S) : fichiers et registre, le VST3 installé dans
#            l'hôte VST3 des tests, ondrise-render.exe du dossier d'installation, puis la
#            désinstallation silencieuse ; et l'archive portable
# Usage : scripts/tests-paquets.sh [deb] [windows]   (sans argument : les deux)
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

version=$(head -n 1 VERSION)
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

voix() {
    espeak-ng -v fr -s 135 -w "$1" "Bonjour ! Je suis Ondrise. Ma voix change de note, de timbre et de caractère."
}

# Les fichiers que le système connaît, hors journaux et caches régénérés.
instantane_linux() {
    find /usr /etc /opt /var/lib/dpkg/info -xdev 2>/dev/null | sort
}

tests_deb() {
    local paquet="dist/ondrise_${version}_amd64.deb"
    [ -f "$paquet" ] || echec "$paquet absent (bash scripts/paquets.sh deb)"
    ! dpkg-query -W -f='${Status}' ondrise 2>/dev/null | grep -q "install ok" || echec "ondrise est déjà installé"

    instantane_linux > "$travail/avant.txt"
    DEBIAN_FRONTEND=noninteractive "${sudo_si_besoin[@]}" apt-get install -y -qq --no-install-recommends "./$paquet" > "$travail/apt.log" 2>&1 \
        || { cat "$travail/apt.log"; echec "apt-get install"; }

    [ "$(command -v ondrise-render)" = /usr/bin/ondrise-render ] || echec "ondrise-render n'est pas dans /usr/bin"
    [ "$(/usr/bin/ondrise-render --list-params | grep -c .)" -ge 17 ] || echec "ondrise-render --list-params"
    for f in /usr/bin/ondrise /usr/bin/ondrise-chef /usr/share/man/man1/ondrise-render.1.gz /usr/share/man/man1/ondrise-chef.1.gz \
             /usr/share/applications/ondrise.desktop /usr/share/icons/hicolor/256x256/apps/ondrise.png; do
        [ -f "$f" ] || echec "$f absent"
    done
    echo "outils : /usr/bin/ondrise-render --list-params, ondrise, ondrise-chef, pages de manuel, .desktop et icône"

    # Un rendu depuis /usr/bin donne les mêmes octets que celui de la construction.
    voix "$travail/voix.wav"
    /usr/bin/ondrise-render "$travail/voix.wav" -o "$travail/installe.wav" --character geant
    build/bin/ondrise-render "$travail/voix.wav" -o "$travail/construit.wav" --character geant
    cmp -s "$travail/installe.wav" "$travail/construit.wav" || echec "le rendu de /usr/bin diffère de celui de build/"
    echo "rendu : /usr/bin/ondrise-render --character geant, identique à celui de la construction"

    env -u LV2_PATH lv2ls | grep -qx "urn:brimela:ondrise" || echec "lv2ls ne liste pas urn:brimela:ondrise"
    local presets nom
    presets=$(env -u LV2_PATH lv2info urn:brimela:ondrise | sed -n '/^\tPresets:/,/^$/p' | sed 1d | sed 's/^[[:space:]]*//' | sed '/^$/d' | sort)
    [ "$(printf '%s\n' "$presets" | grep -c .)" -eq 12 ] || { printf '%s\n' "$presets"; echec "lv2info : 12 préréglages attendus"; }
    while IFS=$'\t' read -r _ nom _; do
        printf '%s\n' "$presets" | grep -qxF "$nom" || echec "préréglage LV2 « $nom » absent"
    done < <(build/bin/ondrise-render --list-characters)
    echo "LV2 : lv2ls liste urn:brimela:ondrise, lv2info ses douze personnages"

    ONDRISE_VST3=/usr/lib/vst3/Ondrise.vst3 ONDRISE_PREREGLAGES_VST3=/usr/share/vst3/presets/Brimela/Ondrise \
        xvfb-run -a build/tests/tests_shell --gtest_filter='HoteVst3.*:Prereglages.*' > "$travail/vst3.log" 2>&1 \
        || { cat "$travail/vst3.log"; echec "hôte VST3 sur le module installé"; }
    echo "VST3 : l'hôte des tests charge /usr/lib/vst3/Ondrise.vst3, traite le son, et les préréglages installés"

    DEBIAN_FRONTEND=noninteractive "${sudo_si_besoin[@]}" apt-get remove --purge -y -qq ondrise > "$travail/apt.log" 2>&1 \
        || { cat "$travail/apt.log"; echec "apt-get remove --purge"; }
    instantane_linux > "$travail/apres.txt"
    if ! diff "$travail/avant.txt" "$travail/apres.txt" > "$travail/diff.txt"; then
        cat "$travail/diff.txt"
        echec "apt-get remove --purge n'a pas tout retiré (ou a retiré autre chose)"
    fi
    echo "retrait : apt-get remove --purge laisse /usr, /etc, /opt et la base de dpkg comme avant"
}

parties=("$@")
[ ${#parties[@]} -gt 0 ] || parties=(deb windows)
for partie in "${parties[@]}"; do
    case "$partie" in
        deb)     chrono "paquet Debian installé" tests_deb ;;
        windows) chrono "installeur Windows sous Wine" tests_windows ;;
        *) echo "erreur : partie inconnue « $partie » (deb, windows)" >&2; exit 2 ;;
    esac
done
