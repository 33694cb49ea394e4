#!/usr/bin/env bash
# Installe tout ce dont le projet a besoin, depuis les paquets Debian. Idempotent.
set -euo pipefail

paquets=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source lv2-dev ladspa-sdk
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libflac-dev libogg-dev libvorbis-dev libpng-dev libjpeg-dev zlib1g-dev
    libfftw3-dev librubberband-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xsettingsd x11-utils xdotool imagemagick
    fonts-inter fonts-jetbrains-mono fonts-dejavu-core
    espeak-ng sox rubberband-cli time stress-ng
    libcpp-httplib-dev chromium chromium-driver python3-selenium
    # Les fuzzeurs (scripts/fuzz.sh) : clang et son libFuzzer.
    clang libclang-rt-dev
    # Windows : compilation croisée (threads posix pour std::thread), Wine pour les tests.
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm dpkg-dev
    wine64 wine
    # Paquets : .deb (pages de manuel, vérification, hôte LV2 en ligne de commande, lilv pour les
    # tests des préréglages LV2, sord_validate pour ses métadonnées), installeur Windows et archive
    # portable.
    help2man lintian lilv-utils liblilv-dev sordi fakeroot nsis zip unzip
    # jalv (sous la couche JACK de PipeWire), dont l'interface générique se lit par AT-SPI.
    jalv pipewire-jack python3-pyatspi at-spi2-core
    # Micro virtuel : PipeWire et son gestionnaire de session (sous un bus de session privé pour les
    # essais), ses outils (pw-loopback, pw-cat, pw-top) ; l'ALSA des applications passe par lui.
    pipewire pipewire-bin wireplumber libpipewire-0.3-dev pipewire-alsa dbus
    # Des voix qui ne sont pas les nôtres pour les mesures : deux enregistrements parlés (les sons
    # de la documentation de Pure Data) et une voix de synthèse anglaise de festival (HTS).
    puredata-doc festival festvox-us-slt-hts
)

sudo_si_besoin=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_si_besoin=(sudo)
fi

manquants=()
for p in "${paquets[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done

# Les bibliothèques que Debian ne fournit pas pour mingw se construisent depuis ses paquets source
# (scripts/bibliotheques-windows.sh), pris dans la même archive que les paquets binaires : l'adresse
# (miroir, mandataire), la suite et la clé des sources d'apt de la machine (scripts/depot-sources.sh).
depot_sources=/etc/apt/sources.list.d/ondrise-sources.sources
mise_a_jour=()
if ! source_voulue=$(bash "$(dirname "$0")/depot-sources.sh" /); then
    echo "Pas de source « deb » de Debian dans /etc/apt : l'archive de Debian est prise pour les paquets source."
    source_voulue=$(printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm" "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg")
fi
if [ ! -f "$depot_sources" ] || [ "$(cat "$depot_sources")" != "$source_voulue" ]; then
    printf '%s\n' "$source_voulue" | "${sudo_si_besoin[@]}" tee "$depot_sources" >/dev/null
    mise_a_jour=(oui)
fi

if [ ${#manquants[@]} -gt 0 ] || [ ${#mise_a_jour[@]} -gt 0 ]; then
    echo "Installation : ${manquants[*]}"
    "${sudo_si_besoin[@]}" apt-get update -qq
fi
if [ ${#manquants[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive "${sudo_si_besoin[@]}" apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${manquants[@]}"
fi
