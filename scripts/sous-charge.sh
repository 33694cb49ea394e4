#!/usr/bin/env bash
# Lance les tests cinq fois de suite pendant que stress-ng occupe tous les cœurs : un test qui
# dépend du temps (d'une peinture, d'un délai fixe) finit par y échouer. Pas dans l'intégration
# continue : c'est long.
#   bash scripts/sous-charge.sh                      # la commande complète, scripts/tests.sh
#   bash scripts/sous-charge.sh -L "editor|network"  # ctest sur build/ (sous Xvfb) avec ces arguments
# ONDRISE_PASSAGES change le nombre de passages (5).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

passages="${ONDRISE_PASSAGES:-5}"
command -v stress-ng >/dev/null || bash scripts/installer.sh

stress-ng --cpu "$(nproc)" --quiet &
charge=$!
trap 'kill "$charge" 2>/dev/null || true; wait "$charge" 2>/dev/null || true' EXIT

for i in $(seq 1 "$passages"); do
    echo "=== passage $i sur $passages, sous stress-ng --cpu $(nproc)"
    if [ $# -eq 0 ]; then
        bash scripts/tests.sh
    else
        xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
            ctest --test-dir build --output-on-failure -j2 --timeout 900 "$@"
    fi
done
echo "=== $passages passages réussis sous charge"
