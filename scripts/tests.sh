#!/usr/bin/env bash
# Installe, construit et lance tous les tests (les tests d'interface sous Xvfb), puis les refait
# sous AddressSanitizer/UndefinedBehaviorSanitizer, lance les fuzzeurs un temps borné et, pour le
# réseau et les fils concurrents, refait les tests sous ThreadSanitizer ; puis le paquet Debian
# (installé, essayé, retiré) ; enfin la partie Windows : compilation croisée, ses tests sous Wine,
# l'installeur et l'archive portable.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
source scripts/chrono.sh

etape "paquets Debian" bash scripts/installer.sh
# Les bibliothèques de mingw (FFTW surtout : sa configuration tient un seul cœur) se construisent
# pendant la partie Linux, moins prioritaires ; ses tests attendent plus qu'ils ne calculent.
trap arreter_fonds EXIT
en_fond "bibliothèques Windows" bash scripts/bibliotheques-windows.sh
# Nos avertissements sont des erreurs.
export ONDRISE_WERROR=ON
etape "construction Release" bash scripts/construire.sh

lancer_ctest() {
    local dossier="$1"; shift
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --test-dir "$dossier" --output-on-failure -j2 --timeout 900 "$@"
}

# Construit seulement les cibles données, dans un dossier à part, avec un sanitizer.
construire_avec() {
    local dossier="$1" sanitizer="$2"; shift 2
    local journal="$dossier.log"
    cmake -S . -B "$dossier" -G Ninja -DCMAKE_BUILD_TYPE=Release -DONDRISE_SANITIZE="$sanitizer" \
          -DONDRISE_BENCH=OFF -DONDRISE_WERROR="$ONDRISE_WERROR" > "$journal" 2>&1 || { cat "$journal"; exit 1; }
    cmake --build "$dossier" -j"$(nproc)" --target "$@" >> "$journal" 2>&1 || { tail -n 80 "$journal"; exit 1; }
}

etape "tests Release" lancer_ctest build

cibles=$(cmake --build build --target help | sed -n 's/^\(tests_[a-z]*\):.*/\1/p')
etape "construction ASan + UBSan" construire_avec build-asan address $cibles
# Les fuites du greffon ALSA de PipeWire (pipewire-alsa), chargé par l'application autonome, sont
# les siennes : ce greffon-là seul est écarté, par son nom.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$racine/tests/lsan-pipewire-alsa.supp" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    etape "tests ASan + UBSan" lancer_ctest build-asan

# Les fuzzeurs des états et du réseau, un temps borné chacun, depuis leur corpus : rien ne doit être trouvé.
etape "fuzz" bash scripts/fuzz.sh 20

etape "construction TSan" construire_avec build-tsan thread tests_network tests_concurrence
TSAN_OPTIONS=halt_on_error=1 etape "tests TSan" lancer_ctest build-tsan -L "network|concurrence"

# Le paquet Debian, construit puis installé, essayé et retiré.
etape "paquet Debian" bash scripts/paquets.sh deb
etape "paquet Debian essayé" bash scripts/tests-paquets.sh deb

attendre_fond "bibliothèques Windows"
etape "construction Windows" bash scripts/construire-windows.sh
etape "tests Windows" bash scripts/tests-windows.sh

# L'installeur Windows et l'archive portable, essayés sous Wine.
etape "paquets Windows" bash scripts/paquets.sh windows
etape "paquets Windows essayés" bash scripts/tests-paquets.sh windows

bilan_etapes
