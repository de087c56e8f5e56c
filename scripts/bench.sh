#!/usr/bin/env bash
# Benchmark of the full 48-item analysis on generated files of 10,000 and 100,000 lines,
# beside the read-only floor and flawfinder. Prints a Markdown table.
# Usage: scripts/bench.sh [build-folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-bench}"
runs="${2:-7}"
bash scripts/install-deps.sh cmake ninja-build g++ flawfinder
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRO_GUI=OFF -DVELTRO_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target veltro_bench >/dev/null
echo "Machine: $(nproc) cores, Linux $(uname -r); flawfinder $(flawfinder --version 2>/dev/null)"
"$build/bench/veltro_bench" --runs "$runs" --flawfinder
