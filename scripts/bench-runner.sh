#!/usr/bin/env bash
# Runner benchmark: veltro-check over every .c file of lib/ and kernel/ of Debian's Linux 6.1
# source, with -j 1 and -j 2 taking turns, quiet and its output thrown away. Prints each round,
# the median wall times, their ratio (-j 2 / -j 1) and the peak memory of a worker; then a
# first and a second run through a fresh cache (target: the second at most a tenth of the
# first), and the runner's own peak memory over 20,000 small files in each format (target:
# under 100 MB).
# Usage: scripts/bench-runner.sh [build-folder] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-bench-runner}"
rounds="${2:-9}"
folders=(lib kernel)

bash scripts/install-deps.sh cmake ninja-build g++ qt6-base-dev

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRO_GUI=ON -DVELTRO_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target veltro-check >/dev/null
check="$(realpath "$build/app/veltro-check")"

# shellcheck source=linux-source.sh
source scripts/linux-source.sh
unpack_linux_source bench-runner
count=$(find "$work/$top" -iname '*.c' -type f | wc -l)
echo "veltro-check over $count files of ${folders[*]} of $top, $rounds rounds of -j 1 and -j 2" >&2

# Busy CPU seconds of the whole machine so far, from /proc/stat (all but idle and iowait).
busy() { awk -v hz="$(getconf CLK_TCK)" '$1 == "cpu" { print ($2 + $3 + $4 + $7 + $8 + $9) / hz; exit }' /proc/stat; }

# Other work on the machine skews the ratio: wait (up to 20 s) for a second in which less than
# a tenth of a core is busy.
quiet() {
  local a b
  for ((i = 0; i < 20; ++i)); do
    a=$(busy); sleep 1; b=$(busy)
    awk -v a="$a" -v b="$b" 'BEGIN { exit !(b - a < 0.1) }' && return 0
  done
  echo "  (machine still busy; measuring anyway)" >&2
}

# One run: prints its wall seconds and the CPU seconds used meanwhile by anything else
# (other work, kernel threads).
run() {
  local start end before after rc=0
  quiet
  before=$(busy)
  start=$(date +%s.%N)
  "$check" -q --no-cache --stats -j "$1" "$work/$top" >/dev/null 2>"$work/stats" || rc=$?
  end=$(date +%s.%N)
  after=$(busy)
  [ "$rc" -le 2 ] || { echo "veltro-check ended with $rc" >&2; return 1; } # 1 findings, 2 a file not analysed
  sed -n 's/.*runner CPU \([0-9.]*\) s, workers CPU \([0-9.]*\) s.*/\1 \2/p' "$work/stats" |
    awk -v s="$start" -v e="$end" -v b="$before" -v a="$after" '{ print e - s, a - b - $1 - $2 }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

one=()
two=()
for ((round = 1; round <= rounds; ++round)); do
  out=$(run 1)
  read -r a others1 <<< "$out"
  out=$(run 2)
  read -r b others2 <<< "$out"
  one+=("$a")
  two+=("$b")
  printf '  round %d: -j 1 %.2f s, -j 2 %.2f s, ratio %.3f (CPU used outside veltro-check meanwhile: %.2f s, %.2f s)\n' \
    "$round" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { print b / a }')" "$others1" "$others2"
done
m1=$(median "${one[@]}")
m2=$(median "${two[@]}")
printf 'median: -j 1 %.2f s, -j 2 %.2f s, ratio %.3f\n' "$m1" "$m2" "$(awk -v a="$m1" -v b="$m2" 'BEGIN { print b / a }')"
sed -n 's/.*\(peak worker memory [0-9]* KiB\).*/\1/p' "$work/stats"

# The cache: a cold run fills it, a warm run over the unchanged tree reads it.
cached() {
  local start end rc=0
  quiet
  start=$(date +%s.%N)
  "$check" -q --cache "$work/cache" -j 2 "$work/$top" >/dev/null 2>&1 || rc=$?
  end=$(date +%s.%N)
  [ "$rc" -le 2 ] || { echo "veltro-check ended with $rc" >&2; return 1; }
  awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}
rm -rf "$work/cache"
cold=$(cached)
warm=$(cached)
printf 'cache: first run %.2f s, second run %.2f s, ratio %.3f (target: at most 0.1)\n' \
  "$cold" "$warm" "$(awk -v a="$cold" -v b="$warm" 'BEGIN { print b / a }')"

# Memory: 20,000 small files (a few findings each) in 100 folders, every format.
many="$work/many"
awk -v root="$many" 'BEGIN {
  for (d = 0; d < 100; ++d) {
    system("mkdir -p " root "/d" d)
    for (f = 0; f < 200; ++f) {
      path = root "/d" d "/f" f ".c"
      printf "/* file %d */\nint f%d(char *b)\n{\n    gets(b); if (b[0] = 0) return 1;\n    return 0;\n}\n", f, f > path
      close(path)
    }
  }
}'
for format in text gcc json sarif html; do
  rc=0
  "$check" -q --no-cache --stats -j 2 --format "$format" -o "$work/many.out" "$many" 2>"$work/stats" || rc=$?
  [ "$rc" -le 2 ] || { echo "veltro-check ended with $rc" >&2; exit 1; }
  kib=$(sed -n 's/.*runner peak memory \([0-9]*\) KiB.*/\1/p' "$work/stats")
  printf 'memory: %-5s 20000 files, runner peak %.1f MB, report %.1f MB\n' "$format" \
    "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')" "$(awk -v b="$(stat -c %s "$work/many.out")" 'BEGIN { print b / 1048576 }')"
done
