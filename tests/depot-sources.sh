#!/usr/bin/env bash
# scripts/depot-sources.sh sur des racines d'essai : la source deb-src reprend l'adresse, la suite,
# les composants et la clé de la source « deb » de Debian de la machine, quel qu'en soit le format.
set -euo pipefail
script="$(cd "$(dirname "$0")/.." && pwd)/scripts/depot-sources.sh"
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
echecs=0

# cas NOM ATTENDU FICHIER CONTENU [FICHIER CONTENU…] : ATTENDU est la sortie voulue, « aucune » pour
# un échec sans rien d'écrit. os-release dit bookworm, sauf si le cas en donne un autre.
cas() {
    local nom="$1" attendu="$2"; shift 2
    local racine="$travail/$nom"
    mkdir -p "$racine/etc/apt/sources.list.d"
    printf 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"\nVERSION_CODENAME=bookworm\n' > "$racine/etc/os-release"
    while [ $# -gt 0 ]; do
        if [ "$2" = "-" ]; then rm -f "$racine/$1"; else printf '%s\n' "$2" > "$racine/$1"; fi
        shift 2
    done
    local sortie code=0
    sortie=$(bash "$script" "$racine") || code=$?
    if [ "$attendu" = aucune ]; then
        if [ "$code" -eq 0 ] || [ -n "$sortie" ]; then
            echo "ÉCHEC $nom : aucune source attendue, obtenu (code $code) :"; echo "$sortie"; echecs=$((echecs + 1))
        else
            echo "ok $nom"
        fi
    elif [ "$code" -ne 0 ] || [ "$sortie" != "$attendu" ]; then
        printf 'ÉCHEC %s (code %s) :\n--- attendu\n%s\n--- obtenu\n%s\n' "$nom" "$code" "$attendu" "$sortie"
        echecs=$((echecs + 1))
    else
        echo "ok $nom"
    fi
}

source_deb822() {
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s' "$1" "$2" "$3"
    [ -z "${4:-}" ] || printf '\nSigned-By: %s' "$4"
}

cle=/usr/share/keyrings/debian-archive-keyring.gpg

cas miroir-deb822 "$(source_deb822 http://miroir.exemple/debian bookworm main "$cle")" \
    etc/apt/sources.list.d/debian.sources "$(printf '%s\n' "Types: deb" "URIs: http://miroir.exemple/debian" \
        "Suites: bookworm bookworm-updates" "Components: main" "Signed-By: $cle" "" \
        "Types: deb" "URIs: http://miroir.exemple/debian-security" "Suites: bookworm-security" "Components: main")"

cas securite-d-abord "$(source_deb822 http://miroir.exemple/debian bookworm main "$cle")" \
    etc/apt/sources.list.d/debian.sources "$(printf '%s\n' "Types: deb" "URIs: http://miroir.exemple/debian-security" \
        "Suites: bookworm-security" "Components: main" "Signed-By: $cle" "" \
        "Types: deb" "URIs: http://miroir.exemple/debian" "Suites: bookworm" "Components: main" "Signed-By: $cle")"

cas mandataire-une-ligne "$(source_deb822 http://mandataire:3142/debian bookworm "main contrib" /etc/apt/cle.gpg)" \
    etc/apt/sources.list "$(printf '%s\n' "# Debian, par le mandataire" \
        "deb-src http://ailleurs.exemple/debian bookworm main" \
        "deb http://mandataire:3142/debian-security bookworm-security main" \
        "deb [arch=amd64 signed-by=/etc/apt/cle.gpg] http://mandataire:3142/debian bookworm main contrib")"

# sources.list d'abord, puis sources.list.d par nom, un dépôt d'ailleurs (autre suite) passé.
cas ordre-d-apt "$(source_deb822 http://b.exemple/debian bookworm main)" \
    etc/apt/sources.list "deb https://paquets.exemple/apt outil-bookworm main" \
    etc/apt/sources.list.d/b.list "deb http://b.exemple/debian bookworm main" \
    etc/apt/sources.list.d/c.sources "$(printf '%s\n' "Types: deb" "URIs: http://c.exemple/debian" "Suites: bookworm" "Components: main")"

cas desactivee-et-source-seule "$(source_deb822 http://actif.exemple/debian bookworm main "$cle")" \
    etc/apt/sources.list.d/a.sources "$(printf '%s\n' "Types: deb" "URIs: http://inactif.exemple/debian" "Suites: bookworm" \
        "Components: main" "Enabled: no" "" "Types: deb-src" "URIs: http://source.exemple/debian" "Suites: bookworm" "Components: main")" \
    etc/apt/sources.list.d/b.sources "$(printf '%s\n' "# la bonne" "Types: deb deb-src" "URIs: http://actif.exemple/debian" \
        "Suites: bookworm" "Components: main" "Signed-By: $cle")"

# Une clé en ligne : ses lignes de continuation suivent, telles quelles.
cas cle-en-ligne "$(printf '%s\n' "Types: deb-src" "URIs: http://miroir.exemple/debian" "Suites: bookworm" "Components: main" \
        "Signed-By:" " -----BEGIN PGP PUBLIC KEY BLOCK-----" " ." " mQINBGPL" " -----END PGP PUBLIC KEY BLOCK-----")" \
    etc/apt/sources.list.d/debian.sources "$(printf '%s\n' "Types: deb" "URIs: http://miroir.exemple/debian" "Suites: bookworm" \
        "Components: main" "Signed-By:" " -----BEGIN PGP PUBLIC KEY BLOCK-----" " ." " mQINBGPL" " -----END PGP PUBLIC KEY BLOCK-----")"

# Sans os-release : la première suite qui n'est ni -security ni -updates.
cas sans-version "$(source_deb822 http://miroir.exemple/debian trixie main)" \
    etc/os-release - \
    etc/apt/sources.list "$(printf '%s\n' "deb http://miroir.exemple/debian trixie-updates main" "deb http://miroir.exemple/debian trixie main")"

cas aucune-source-debian aucune \
    etc/apt/sources.list "deb https://paquets.exemple/apt outil-bookworm main"

[ "$echecs" -eq 0 ]
