#!/usr/bin/env bash
# The HTML report at scale: the page's size and, in headless Chromium, the time until the load
# event, until the file table is painted, for a filter keystroke to be answered and for the last
# file's section to open; three rounds. Over N small generated files (the memory benchmark's
# tree), or over a source folder given in place of N.
# Usage: scripts/bench-html.sh [build-folder] [files | folder]
# Needs the browser driver the tests install (ctest -R cli_html_browser_install) and chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
files="${2:-20000}"
check=$(realpath "$build/app/veltro-check")
modules="$build/tests/cli/html-browser/node_modules"
[ -d "$modules" ] || { echo "run: ctest --test-dir $build -R cli_html_browser_install" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/many"
if [ -d "$files" ]; then
  tree=$(cd "$files" && pwd)
else
awk -v root="$work/many" -v n="$files" 'BEGIN {
  for (i = 0; i < n; ++i) {
    d = int(i / 200); f = i % 200
    if (f == 0) system("mkdir -p " root "/d" d)
    path = root "/d" d "/f" f ".c"
    printf "/* file %d */\nint f%d(char *b)\n{\n    gets(b); if (b[0] = 0) return 1;\n    return 0;\n}\n", f, f > path
    close(path)
  }
}'
fi
rc=0
start=$(date +%s.%N)
(cd "$(dirname "$tree")" && "$check" -q --no-cache -j 2 --format html -o "$work/page.html" \
  "$(basename "$tree")") || rc=$?
end=$(date +%s.%N)
[ "$rc" -le 2 ] || { echo "veltro-check ended with $rc" >&2; exit 1; }
printf 'html: %s, page %.1f MB, written in %.1f s\n' "$(basename "$tree")" \
  "$(awk -v b="$(stat -c %s "$work/page.html")" 'BEGIN { print b / 1048576 }')" \
  "$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')"
for round in 1 2 3; do
  NODE_PATH="$modules" node tests/cli/html-browser/measure.js "$(command -v chromium)" "$work/page.html"
done
