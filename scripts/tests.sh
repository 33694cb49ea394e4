#!/usr/bin/env bash
# Installe, construit et lance tous les tests (les tests d'interface sous Xvfb).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

bash scripts/installer.sh
bash scripts/construire.sh

cd build
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j2 --timeout 900

# Les tests du réseau sous ThreadSanitizer, dans leur propre dossier (seule la cible tests_network).
cd "$racine"
generateur=()
if [ ! -f build-tsan/CMakeCache.txt ] && command -v ninja >/dev/null; then
    generateur=(-G Ninja)
fi
mkdir -p build-tsan
journal=build-tsan/construction.log
CCACHE_BASEDIR="$racine" cmake -S . -B build-tsan "${generateur[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DONDRISE_SANITIZE=thread -DONDRISE_BENCH=OFF > "$journal" 2>&1 || { cat "$journal"; exit 1; }
CCACHE_BASEDIR="$racine" cmake --build build-tsan -j"$(nproc)" --target tests_network >> "$journal" 2>&1 \
    || { tail -n 80 "$journal"; exit 1; }
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build-tsan -L network --output-on-failure -j2 --timeout 900
