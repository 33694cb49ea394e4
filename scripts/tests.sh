#!/usr/bin/env bash
# Installe, construit et lance tous les tests (les tests d'interface sous Xvfb).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

bash scripts/installer.sh
bash scripts/construire.sh

lancer_ctest() {
    (cd "$1" && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j2 --timeout 900)
}

lancer_ctest build

# Une seconde fois sous AddressSanitizer et UndefinedBehaviorSanitizer (tests seulement).
export CCACHE_BASEDIR="$racine"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDRISE_SANITIZE=address \
      -DONDRISE_BENCH=OFF > build-asan.log 2>&1 || { cat build-asan.log; exit 1; }
cibles=$(cmake --build build-asan --target help | sed -n 's/^\(tests_[a-z]*\):.*/\1/p')
cmake --build build-asan -j"$(nproc)" --target $cibles
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 lancer_ctest build-asan
