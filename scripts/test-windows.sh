#!/usr/bin/env bash
# The Windows build, from Debian: veltro.dll, its tests and the differential's driver built
# with mingw-w64 (cmake/mingw-w64.cmake), the library's tests run under Wine, then the
# differential against the Linux library (scripts/diff-windows.sh). Installs what it needs.
# Usage: scripts/test-windows.sh [BUILD_FOLDER]   (default build-windows)
# VELTRO_WERROR=ON makes warnings errors (CI).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine wine64 locales
build="${1:-build-windows}"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELTRO_WERROR="${VELTRO_WERROR:-OFF}" "${launcher[@]}"
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
bash scripts/diff-windows.sh "$build"
