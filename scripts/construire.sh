#!/usr/bin/env bash
# Configure et construit dans build/ (Release) ; les arguments passent à cmake --build.
# ONDRISE_WERROR=ON|OFF dans l'environnement : nos avertissements deviennent des erreurs ou non.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

generateur=()
if [ ! -f build/CMakeCache.txt ] && command -v ninja >/dev/null; then
    generateur=(-G Ninja)
fi
# ONDRISE_WERROR : celui de l'environnement, sinon celui de la configuration en place (la démonstration
# et les tests partagent la même construction, dans un ordre ou dans l'autre), sinon ON (notre code
# se construit sans avertissement sur Debian 12).
werror=()
if [ -n "${ONDRISE_WERROR:-}" ]; then
    werror=(-DONDRISE_WERROR="$ONDRISE_WERROR")
elif [ ! -f build/CMakeCache.txt ]; then
    werror=(-DONDRISE_WERROR=ON)
fi
cmake -S . -B build "${generateur[@]}" -DCMAKE_BUILD_TYPE=Release "${werror[@]}" > build.log 2>&1 || { cat build.log; exit 1; }
cmake --build build -j"$(nproc)" "$@"
