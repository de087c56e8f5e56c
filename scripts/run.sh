#!/usr/bin/env bash
# Installs what is missing (Qt, the compiler, a Japanese font), builds the program and starts
# it from its ready-to-run folder, with that folder as the current folder.
# Usage: scripts/run.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."

no_display() { [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; }
how_to_get_a_display() {
  cat >&2 <<'TEXT'
The program has windows and needs a display. Any one of these gives it one:
  - a desktop session on this machine: run this command in a terminal there;
  - from another machine with an X server: log in with `ssh -X user@host` and run this again;
  - a virtual screen (nothing visible, for scripted use): apt-get install xvfb, then
    `xvfb-run -a bash scripts/run.sh`.
The runner needs no display: build/app/veltro-check FILE.c
TEXT
}
if no_display; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); building anyway." >&2
fi

bash scripts/install-deps.sh fonts-ipafont-gothic qt6-translations-l10n
build="${1:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRO_GUI=ON
cmake --build "$build" -j "$(nproc)" --target veltro_program veltro veltro_app_files veltro-check
if no_display; then
  how_to_get_a_display
  exit 1
fi
cd "$build/app"
exec ./veltro
