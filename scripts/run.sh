#!/usr/bin/env bash
# Installs what is missing (Qt, the compiler, a Japanese font), builds the program and starts
# it from its ready-to-run folder, with that folder as the current folder.
# Usage: scripts/run.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh fonts-ipafont-gothic qt6-translations-l10n
build="${1:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRO_GUI=ON
cmake --build "$build" -j "$(nproc)" --target veltro_program veltro veltro_app_files veltro-check
cd "$build/app"
exec ./veltro
