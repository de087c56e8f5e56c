#!/usr/bin/env bash
# Runner benchmark: veltro-check over every .c file of lib/ and kernel/ of Debian's Linux 6.1
# source, with -j 1 and -j 2 taking turns, quiet and its output thrown away. Prints each round,
# the median wall times, their ratio (-j 2 / -j 1) and the peak memory of a worker.
# Usage: scripts/bench-runner.sh [build-folder] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-bench}"
rounds="${2:-5}"
folders=(lib kernel)

bash scripts/install-deps.sh cmake ninja-build g++ xz-utils qt6-base-dev linux-source-6.1
tarballs=(/usr/src/linux-source-6.1.tar.*)
tarball="${tarballs[0]}"
top=$(basename "$tarball")
top="${top%%.tar*}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRO_GUI=ON -DVELTRO_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target veltro-check >/dev/null
check="$(realpath "$build/app/veltro-check")"

work=$(mktemp -d "${TMPDIR:-/tmp}/veltro-bench-runner-XXXXXX")
trap 'rm -rf "$work"' EXIT
tar -xf "$tarball" -C "$work" "${folders[@]/#/$top/}"
count=$(find "$work/$top" -iname '*.c' -type f | wc -l)
echo "veltro-check over $count files of ${folders[*]} of $top, $rounds rounds of -j 1 and -j 2" >&2

# Wall seconds of one run; the statistics line of the last run is kept for its peak memory.
run() {
  local start end rc=0
  start=$(date +%s.%N)
  "$check" -q --stats -j "$1" "$work/$top" >/dev/null 2>"$work/stats" || rc=$?
  [ "$rc" -le 2 ] || { echo "veltro-check ended with $rc" >&2; return 1; } # 1 findings, 2 a file not analysed
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

one=()
two=()
for ((round = 1; round <= rounds; ++round)); do
  a=$(run 1)
  b=$(run 2)
  one+=("$a")
  two+=("$b")
  printf '  round %d: -j 1 %.2f s, -j 2 %.2f s, ratio %.3f\n' "$round" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { print b / a }')"
done
m1=$(median "${one[@]}")
m2=$(median "${two[@]}")
printf 'median: -j 1 %.2f s, -j 2 %.2f s, ratio %.3f\n' "$m1" "$m2" "$(awk -v a="$m1" -v b="$m2" 'BEGIN { print b / a }')"
sed -n 's/.*\(peak worker memory [0-9]* KiB\).*/\1/p' "$work/stats"
