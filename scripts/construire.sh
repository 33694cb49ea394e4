#!/usr/bin/env bash
# Configure et construit dans build/ (Release) ; les arguments passent à cmake --build.
# ONDRISE_WERROR=ON dans l'environnement : nos avertissements deviennent des erreurs (la CI).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

export CCACHE_BASEDIR="$racine"
generateur=()
if [ ! -f build/CMakeCache.txt ] && command -v ninja >/dev/null; then
    generateur=(-G Ninja)
fi
cmake -S . -B build "${generateur[@]}" -DCMAKE_BUILD_TYPE=Release -DONDRISE_WERROR="${ONDRISE_WERROR:-OFF}" > build.log 2>&1 || { cat build.log; exit 1; }
cmake --build build -j"$(nproc)" "$@"
