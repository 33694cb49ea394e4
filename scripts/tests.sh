#!/usr/bin/env bash
# Installe, construit et lance tous les tests (les tests d'interface sous Xvfb).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

bash scripts/installer.sh
bash scripts/construire.sh

cd build
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j2 --timeout 900
