#!/usr/bin/env bash
# Construit pour Windows 64 bits, par compilation croisée, dans build-windows/ (Release) :
#   build-windows/Ondrise_artefacts/Release/VST3/Ondrise.vst3   (paquet VST3, x86_64-win)
#   build-windows/bin/ondrise-render.exe
# et les tests (lancés sous Wine par scripts/tests-windows.sh). Les arguments passent à cmake --build.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

debut=$SECONDS
prefixe=$(bash scripts/bibliotheques-windows.sh)
echo "bibliothèques : $prefixe ($((SECONDS - debut)) s)" >&2

juce_dir=$(dirname "$(dpkg -L juce-modules-source | grep -m1 '/JUCEConfig.cmake$')")
journal=build-windows.log
# Comme scripts/construire.sh : l'environnement, sinon la configuration en place, sinon ON.
werror=()
if [ -n "${ONDRISE_WERROR:-}" ]; then
    werror=(-DONDRISE_WERROR="$ONDRISE_WERROR")
elif [ ! -f build-windows/CMakeCache.txt ]; then
    werror=(-DONDRISE_WERROR=ON)
fi
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$racine/cmake/Mingw64.cmake" -DONDRISE_PREFIXE_WINDOWS="$prefixe" \
      -DJUCE_DIR="$juce_dir" -DONDRISE_BENCH=OFF "${werror[@]}" > "$journal" 2>&1 || { cat "$journal"; exit 1; }

# La découverte des tests lance les exécutables sous Wine.
source scripts/wine.sh
trap fermer_wine EXIT
ouvrir_wine
debut=$SECONDS
cmake --build build-windows -j2 "$@"
echo "construction Windows : $((SECONDS - debut)) s" >&2
