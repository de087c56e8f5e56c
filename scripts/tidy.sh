#!/usr/bin/env bash
# clang-tidy over the project's C++ sources with the checks of .clang-tidy; exits non-zero on
# any finding. Usage: scripts/tidy.sh [build-folder] [file ...]
# The build folder holds compile_commands.json (any configured build of this project).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh clang-tidy
build="${1:-build}"
shift || true
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing; configure that build first" >&2
  exit 2
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  # The fuzz targets are built by scripts/fuzz.sh with clang, outside the CMake build.
  mapfile -t files < <(git ls-files '*.cpp' | grep -v '^fuzz/')
fi
# The library's texts are compiled to CP932, which clang cannot; UTF-8 changes nothing it checks.
# Compiler warnings are gcc's to report (-w).
# Its count of suppressed warnings per file is noise.
set +e
printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet --extra-arg=-fexec-charset=UTF-8 --extra-arg=-w 2>&1 |
  grep -v -E '^[0-9]+ warnings? generated\.$'
status=("${PIPESTATUS[@]}")
set -e
exit "${status[1]}"
