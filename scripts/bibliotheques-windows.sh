#!/usr/bin/env bash
# Construit, pour x86_64-w64-mingw32, les bibliothèques statiques que Debian ne fournit pas pour mingw
# (libjpeg-turbo, libpng, FLAC, Ogg, Vorbis, FFTW simple précision, GoogleTest), depuis les paquets
# SOURCE de Debian aux versions épinglées ci-dessous, dans un préfixe gardé hors du dépôt :
#   ${ONDRISE_CACHE:-~/.cache/ondrise}/mingw-<clé>
# La clé dépend des versions et de ce script (pas de la chaîne cmake/Mingw64.cmake : la changer ne
# reconstruit rien) : un préfixe complet est réutilisé tel quel.
# Écrit sur la sortie standard un chemin stable, ${ONDRISE_CACHE}/mingw, lien vers le préfixe : les
# options de compilation ne changent pas avec la clé et ccache garde ses objets. Le détail (et la
# durée de chaque étape) va dans <préfixe>.log.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"

# Paquets source Debian 12 (bookworm/main).
sources=(
    "libjpeg-turbo=1:2.1.5-2"
    "libpng1.6=1.6.39-2+deb12u5"
    "libogg=1.3.5-3"
    "libvorbis=1.3.7-1"
    "flac=1.4.2+ds-2"
    "fftw3=3.3.10-1"
    "googletest=1.12.1-0.2"
)

cache="${ONDRISE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ondrise}"
cle=$( { printf '%s\n' "${sources[@]}"; cat "$0"; } | sha256sum | cut -c1-12)
prefixe="$cache/mingw-$cle"
publier() {
    ln -sfn "$(basename "$prefixe")" "$cache/mingw"
    echo "$cache/mingw"
}
if [ -f "$prefixe/.complet" ]; then
    publier
    exit 0
fi

mkdir -p "$cache"
journal="$prefixe.log"
travail=$(mktemp -d "$cache/travail.XXXXXX")
trap 'rm -rf "$travail"' EXIT
rm -rf "$prefixe"
mkdir -p "$prefixe"
: > "$journal"

# Moins prioritaire que le reste de la machine : la construction de FFTW est longue.
nice_=(nice -n 10)
cpus=2
chaine="$racine/cmake/Mingw64.cmake"

etape() {
    local nom="$1"; shift
    local debut=$SECONDS
    echo "== $nom" >> "$journal"
    if ! "$@" >> "$journal" 2>&1; then
        echo "erreur : échec de l'étape « $nom » (voir $journal)" >&2
        tail -n 40 "$journal" >&2
        exit 1
    fi
    echo "durée $nom : $((SECONDS - debut)) s" | tee -a "$journal" >&2
}

# Télécharge et déballe un paquet source ; écrit le dossier déballé.
deballer() {
    local paquet="${1%%=*}"
    mkdir -p "$travail/$paquet"
    (cd "$travail/$paquet" && apt-get source --download-only -qq "$1" && dpkg-source -x ./*.dsc src)
}

cmake_croise() {
    local src="$1" bin="$2"; shift 2
    "${nice_[@]}" cmake -S "$src" -B "$bin" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$chaine" \
        -DONDRISE_PREFIXE_WINDOWS="$prefixe" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefixe" -DCMAKE_PREFIX_PATH="$prefixe" "$@"
    "${nice_[@]}" cmake --build "$bin" -j"$cpus"
    cmake --install "$bin"
}

jpeg() {
    deballer "${sources[0]}"
    local s="$travail/libjpeg-turbo/src"
    cmake_croise "$s" "$s/b" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
    # Le chargeur JPEG de JUCE inclut jpegint.h à côté de jpeglib.h.
    cp "$s/jpegint.h" "$prefixe/include/"
    # Le jconfig.h de Windows ne définit « boolean » que si rpcndr.h n'a pas encore été lu ; JUCE
    # inclut jpeglib.h dans son propre espace de noms, après windows.h, et y cherche « boolean ».
    # La définition devient inconditionnelle (c'est celle de rpcndr.h : le doublon est permis).
    local config="$prefixe/include/jconfig.h"
    sed -i '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif$/\1/}' "$config"
    if grep -q __RPCNDR_H__ "$config" || ! grep -qx 'typedef unsigned char boolean;' "$config"; then
        echo "jconfig.h : la définition de boolean n'a pas la forme attendue" >&2
        return 1
    fi
}

png() {
    deballer "${sources[1]}"
    local s="$travail/libpng1.6/src"
    cmake_croise "$s" "$s/b" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}

ogg() {
    deballer "${sources[2]}"
    local s="$travail/libogg/src"
    cmake_croise "$s" "$s/b" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DINSTALL_DOCS=OFF
}

vorbis() {
    deballer "${sources[3]}"
    local s="$travail/libvorbis/src"
    cmake_croise "$s" "$s/b" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF
}

flac() {
    deballer "${sources[4]}"
    local s="$travail/flac/src"
    cmake_croise "$s" "$s/b" -DBUILD_SHARED_LIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DBUILD_CXXLIBS=OFF -DWITH_OGG=OFF
}

fftw() {
    deballer "${sources[5]}"
    local s="$travail/fftw3/src"
    # Mêmes jeux SIMD que la libfftw3f de Debian pour Linux (SSE2 et AVX, sans AVX2) ; la
    # bibliothèque de fils apporte le verrou du planificateur.
    (cd "$s" && "${nice_[@]}" ./configure --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
        --prefix="$prefixe" --enable-float --enable-threads --enable-sse2 --enable-avx --disable-shared --enable-static \
        --disable-fortran --disable-doc --with-our-malloc \
        && "${nice_[@]}" make -j"$cpus" && make install)
}

gtest() {
    deballer "${sources[6]}"
    local s="$travail/googletest/src"
    cmake_croise "$s" "$s/b" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON
}

total=$SECONDS
etape jpeg jpeg
etape png png
etape ogg ogg
etape vorbis vorbis
etape flac flac
etape fftw fftw
etape googletest gtest
# Les .pc relatifs à leur dossier : lus par le lien stable, ils donnent des chemins stables.
sed -i "s|$prefixe|\${pcfiledir}/../..|g" "$prefixe"/lib/pkgconfig/*.pc
printf '%s\n' "${sources[@]}" > "$prefixe/versions-debian.txt"
touch "$prefixe/.complet"
echo "durée totale des bibliothèques : $((SECONDS - total)) s" | tee -a "$journal" >&2
publier
