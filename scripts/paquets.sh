#!/usr/bin/env bash
# Construit les paquets dans dist/ (la version est celle du fichier VERSION) :
#   ondrise_VERSION_amd64.deb         Debian 12 : VST3, LV2, application autonome, outils, micro virtuel
#   Ondrise-VERSION-win64-setup.exe   installeur Windows (NSIS)
#   Ondrise-VERSION-win64.zip         les mêmes fichiers, sans installation
# Les constructions sont celles de scripts/construire.sh (build/) et construire-windows.sh
# (build-windows/), refaites seulement si besoin.
# Usage : scripts/paquets.sh [deb] [windows]   (sans argument : les deux)
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

version=$(head -n 1 VERSION)
travail="$racine/build-paquets"
artefacts=build/Ondrise_artefacts/Release
mkdir -p dist "$travail"

chrono() {
    local nom="$1"; shift
    local debut=$SECONDS
    "$@"
    echo "durée $nom : $((SECONDS - debut)) s"
}

construire_linux() {
    bash scripts/construire.sh --target Ondrise_VST3 Ondrise_LV2 Ondrise_Standalone ondrise-render ondrise-chef \
        ondrise-micro ondrise-icone prereglages > "$travail/linux.log" 2>&1 || { tail -n 60 "$travail/linux.log"; return 1; }
}

# Une page de manuel en français depuis --help. help2man attend « Usage: » pour le synopsis et
# écrit ses titres en anglais sans locale française (et lit --name en Latin-1) : l'aide passe par
# une enveloppe, les titres et le nom sont écrits ensuite.
page_de_manuel() {
    local programme="$1" nom="$2" sortie="$3"
    local enveloppe="$travail/$(basename "$programme")"
    printf '#!/bin/sh\n"%s" "$@" | sed -e "1s/^usage :/Usage:/" -e "2,3s/^ \\{6,\\}ondrise-/  or: ondrise-/"\n' "$programme" > "$enveloppe"
    chmod 755 "$enveloppe"
    local mois=(janvier février mars avril mai juin juillet août septembre octobre novembre décembre)
    local date
    date="${mois[$((10#$(git -C "$racine" log -1 --format=%ad --date=format:%m) - 1))]} $(git -C "$racine" log -1 --format=%ad --date=format:%Y)"
    help2man --locale=C.UTF-8 --no-info --no-discard-stderr --version-string="$version" --section=1 \
            --manual="Commandes" --source="Ondrise $version" "$enveloppe" \
        | sed -e 's/^\.SH NAME$/.SH NOM/' -e "/^\.SH NOM$/{n;s|.*|$(basename "$programme") \\\\- $nom|}" -e 's/^\.SH "SEE ALSO"$/.SH "VOIR AUSSI"/' -e 's/^\.SH AUTHOR$/.SH AUTEUR/' \
              -e "s/^\(\.TH [^ ]* \"1\" \)\"[^\"]*\"/\1\"$date\"/" \
        | gzip -9n > "$sortie"
}

deb() {
    chrono "construction Linux" construire_linux
    local arbre="$travail/deb/ondrise"
    rm -rf "$travail/deb"
    mkdir -p "$arbre/DEBIAN"
    cd "$arbre"
    install -d usr/bin usr/lib/vst3 usr/lib/lv2 usr/share/applications usr/share/man/man1 usr/share/doc/ondrise \
        usr/share/vst3/presets/Brimela/Ondrise usr/lib/systemd/user
    cp -r "$racine/$artefacts/VST3/Ondrise.vst3" usr/lib/vst3/
    cp -r "$racine/$artefacts/LV2/Ondrise.lv2" usr/lib/lv2/
    install -m 755 "$racine/$artefacts/Standalone/Ondrise" usr/bin/ondrise
    install -m 755 "$racine/build/bin/ondrise-render" "$racine/build/bin/ondrise-chef" "$racine/build/bin/ondrise-micro" usr/bin/
    # Le micro virtuel et la console web en services de l'utilisateur :
    # systemctl --user enable --now ondrise-micro ondrise-console
    install -m 644 "$racine/paquets/debian/ondrise-micro.service" "$racine/paquets/debian/ondrise-console.service" usr/lib/systemd/user/
    # Où les hôtes VST3 cherchent les préréglages de tous les utilisateurs, sous Linux.
    install -m 644 "$racine/build/prereglages/VST3/"*.vstpreset usr/share/vst3/presets/Brimela/Ondrise/
    install -m 644 "$racine/paquets/debian/ondrise.desktop" usr/share/applications/
    gzip -9n < "$racine/paquets/debian/ondrise.1" > usr/share/man/man1/ondrise.1.gz
    for taille in 48 128 256; do
        install -d "usr/share/icons/hicolor/${taille}x${taille}/apps"
        "$racine/build/bin/ondrise-icone" "usr/share/icons/hicolor/${taille}x${taille}/apps/ondrise.png" "$taille"
    done

    find usr -type f -name '*.so' -exec chmod 644 {} +
    find usr -type f \( -name '*.so' -o -path 'usr/bin/*' \) -exec strip --strip-unneeded --remove-section=.comment --remove-section=.note {} +

    page_de_manuel "$racine/build/bin/ondrise-render" "rendu hors ligne de fichiers audio par Ondrise" usr/share/man/man1/ondrise-render.1.gz
    page_de_manuel "$racine/build/bin/ondrise-chef" "chef du réseau des instances d'Ondrise et console web" usr/share/man/man1/ondrise-chef.1.gz
    page_de_manuel "$racine/build/bin/ondrise-micro" "micro virtuel d'Ondrise pour PipeWire" usr/share/man/man1/ondrise-micro.1.gz

    install -m 644 "$racine/paquets/debian/copyright" usr/share/doc/ondrise/copyright
    {
        echo "ondrise ($version) unstable; urgency=medium"
        echo
        echo "  * Paquet construit par scripts/paquets.sh depuis $(git -C "$racine" rev-parse --short HEAD)."
        echo
        echo " -- Brimela <ondrise@brimela.invalid>  $(git -C "$racine" log -1 --format=%aD)"
    } | gzip -9n > usr/share/doc/ondrise/changelog.gz

    # Les dépendances : celles des bibliothèques liées (dpkg-shlibdeps), plus celles que JUCE ouvre
    # lui-même à l'exécution pour ses fenêtres (dlopen : X11 et ses extensions).
    mkdir -p "$travail/deb/shlibs/debian"
    printf 'Source: ondrise\n\nPackage: ondrise\nArchitecture: amd64\n' > "$travail/deb/shlibs/debian/control"
    local elfs=() f
    while IFS= read -r f; do elfs+=("$arbre/$f"); done < <(find usr -type f \( -name '*.so' -o -path 'usr/bin/*' \))
    local liees
    liees=$(cd "$travail/deb/shlibs" && dpkg-shlibdeps -O "${elfs[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
    local dependances="$liees, libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2"

    sed -e "s/@VERSION@/$version/" -e "s/@TAILLE@/$(du -sk usr | cut -f1)/" -e "s/@DEPENDANCES@/$dependances/" \
        "$racine/paquets/debian/control" > DEBIAN/control
    find usr -type f -exec md5sum {} + | sort -k 2 > DEBIAN/md5sums
    chmod 644 DEBIAN/md5sums DEBIAN/control
    cd "$racine"

    local paquet="dist/ondrise_${version}_amd64.deb"
    dpkg-deb --root-owner-group -Zxz --build "$arbre" "$paquet" > /dev/null
    # lintian : aucune erreur admise ; les avertissements sont montrés.
    local rapport="$travail/lintian.txt"
    chrono lintian lintian --tag-display-limit 0 "$paquet" > "$rapport" 2>&1 || true
    cat "$rapport"
    if grep -q '^E:' "$rapport"; then
        echo "erreur : lintian signale des erreurs dans $paquet" >&2
        return 1
    fi
    echo "$paquet ($(du -h "$paquet" | cut -f1), lintian : $(grep -c '^W:' "$rapport" || true) avertissements, aucune erreur)"
}

construire_windows() {
    bash scripts/construire-windows.sh --target Ondrise_VST3 Ondrise_Standalone ondrise-render > "$travail/windows.log" 2>&1 \
        || { tail -n 60 "$travail/windows.log"; return 1; }
}

# Les mêmes fichiers dans l'installeur et dans l'archive : le module VST3, l'application autonome,
# ondrise-render.exe, les personnages (les .vstpreset de la construction Linux : mêmes
# octets, même identifiant de classe) et la licence.
windows() {
    chrono "construction Linux (préréglages)" construire_linux
    chrono "construction Windows" construire_windows
    local windows_artefacts=build-windows/Ondrise_artefacts/Release
    local arbre="$travail/windows/Ondrise-$version-win64"
    rm -rf "$travail/windows"
    mkdir -p "$arbre/VST3" "$arbre/VST3 Presets/Brimela/Ondrise"
    cp -r "$windows_artefacts/VST3/Ondrise.vst3" "$arbre/VST3/"
    cp "$windows_artefacts/Standalone/Ondrise.exe" build-windows/bin/ondrise-render.exe "$arbre/"
    cp build/prereglages/VST3/*.vstpreset "$arbre/VST3 Presets/Brimela/Ondrise/"
    sed 's/$/\r/' LICENSE > "$arbre/Licence.txt"
    x86_64-w64-mingw32-strip --strip-unneeded "$arbre/Ondrise.exe" "$arbre/ondrise-render.exe" \
        "$arbre/VST3/Ondrise.vst3/Contents/x86_64-win/Ondrise.vst3"

    # Le désinstalleur retire les préréglages un par un : rien d'autre dans leur dossier.
    local f
    for f in "$arbre/VST3 Presets/Brimela/Ondrise/"*.vstpreset; do
        printf 'Delete "${PRESETS}\\%s"\n' "$(basename "$f")"
    done > "$travail/windows/presets.nsh"

    local installeur="dist/Ondrise-$version-win64-setup.exe"
    makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DARBRE="$arbre" -DSORTIE="$racine/$installeur" \
        -DTAILLE_KO="$(du -sk "$arbre" | cut -f1)" paquets/windows/ondrise.nsi

    # L'archive portable : le même arbre, avec où copier quoi.
    cat > "$arbre/LISEZMOI.txt" <<FIN
Ondrise $version pour Windows 64 bits, sans installation.

- VST3 : copier le dossier VST3\Ondrise.vst3 entier dans C:\Program Files\Common Files\VST3\
- Personnages : copier VST3 Presets\Brimela\Ondrise dans C:\Program Files\Common Files\VST3 Presets\Brimela\
  (ou dans Documents\VST3 Presets\Brimela\) : les hôtes les montrent dans leur liste de préréglages.
- Ondrise.exe : l'application autonome ; ondrise-render.exe : le rendu de fichiers en ligne de commande.
FIN
    sed -i 's/$/\r/' "$arbre/LISEZMOI.txt"
    local archive="dist/Ondrise-$version-win64.zip"
    rm -f "$archive"
    (cd "$travail/windows" && zip -q -r -X "$racine/$archive" "Ondrise-$version-win64")
    echo "$installeur ($(du -h "$installeur" | cut -f1)), $archive ($(du -h "$archive" | cut -f1))"
}

parties=("$@")
[ ${#parties[@]} -gt 0 ] || parties=(deb windows)
for partie in "${parties[@]}"; do
    case "$partie" in
        deb)     chrono "paquet Debian" deb ;;
        windows) chrono "installeur Windows" windows ;;
        *) echo "erreur : paquet inconnu « $partie » (deb, windows)" >&2; exit 2 ;;
    esac
done
