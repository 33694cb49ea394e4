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
)

sudo_si_besoin=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_si_besoin=(sudo)
fi

manquants=()
for p in "${paquets[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done

if [ ${#manquants[@]} -gt 0 ]; then
    echo "Installation : ${manquants[*]}"
    "${sudo_si_besoin[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_si_besoin[@]}" apt-get install -y -qq --no-install-recommends "${manquants[@]}"
fi
