#!/usr/bin/env bash
# Les deux fuzzeurs (états, réception du réseau) sous ASan et UBSan, chacun un temps borné, partant
# de son corpus (fuzz/corpus) : toute trouvaille fait échouer le script et laisse le cas dans
# build-fuzz/trouvailles. Le corpus du dépôt n'est pas touché ; ce que le fuzzeur y ajoute reste dans
# build-fuzz/corpus.
#
#   bash scripts/fuzz.sh            # 20 s par fuzzeur (la CI)
#   bash scripts/fuzz.sh 600        # dix minutes par fuzzeur
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
duree="${1:-20}"
dossier=build-fuzz

# Seules les deux cibles se construisent : juce_core, juce_events et la lecture de notre code.
CC=clang CXX=clang++ cmake -S . -B "$dossier" -G Ninja -DCMAKE_BUILD_TYPE=Release -DONDRISE_FUZZ=ON \
    -DONDRISE_SANITIZE=address -DONDRISE_TESTS=OFF -DONDRISE_BENCH=OFF \
    -DONDRISE_WERROR="${ONDRISE_WERROR:-ON}" > "$dossier.log" 2>&1 || { cat "$dossier.log"; exit 1; }
cmake --build "$dossier" -j"$(nproc)" --target ondrise-fuzz-etat ondrise-fuzz-reseau >> "$dossier.log" 2>&1 \
    || { tail -n 80 "$dossier.log"; exit 1; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dossier/trouvailles"
# Les deux fuzzeurs côte à côte, un cœur chacun. Les graines d'abord, toutes lues avant la première
# mutation ; puis des mutations, le temps dit.
fuzzer() {
    local nom="$1" travail="$dossier/corpus/$1"
    mkdir -p "$travail"
    "$dossier/bin/ondrise-fuzz-$nom" "$travail" "fuzz/corpus/$nom" -max_total_time="$duree" -timeout=10 \
        -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$dossier/trouvailles/$nom-" \
        > "$dossier/fuzz-$nom.log" 2>&1
}
fuzzer etat & etat=$!
fuzzer reseau & reseau=$!
echec=0
for nom in etat reseau; do
    if wait "${!nom}"; then
        echo "fuzz $nom : $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$dossier/fuzz-$nom.log" | grep -o '[0-9]*$') essais, rien trouvé"
    else
        tail -n 60 "$dossier/fuzz-$nom.log"
        echo "fuzz $nom : trouvaille (voir $dossier/trouvailles)"
        echec=1
    fi
done
exit $echec
