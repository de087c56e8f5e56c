#!/usr/bin/env bash
# Real-code sweep: analyses every .c file of a fixed part of Debian's Linux 6.1 source with
# all 48 items, one process per file so that a crash or a hang is pinned to its file.
# Prints one line per outcome (status, crash, hang) and the time taken. The library sees each
# file's bytes as they are there; then veltro-check runs over the same files as a user gets it
# (sources converted to Shift_JIS, unmappable characters replaced by 〓), and every file must
# come out analysed. It reports how many characters were replaced, in how many files.
# Usage: scripts/sweep-linux.sh [build-folder] [seconds-per-file]
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-sweep}"
limit="${2:-120}"
folders=(kernel lib mm fs/ext4)

bash scripts/install-deps.sh cmake ninja-build g++

# The runner stands on the Qt core; only what the two targets need is built.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRO_GUI=ON -DVELTRO_TESTS=OFF >/dev/null
cmake --build "$build" --target veltro_sweep veltro-check >/dev/null
driver="$(realpath "$build/bench/veltro_sweep")"
runner="$(realpath "$build/app/veltro-check")"

# shellcheck source=linux-source.sh
source scripts/linux-source.sh
unpack_linux_source sweep-src

log="$build/sweep-linux.log"
: > "$log"
mapfile -d '' files < <(find "$work/$top" -name '*.c' -type f -print0 | sort -z)
bytes=$(cat "${files[@]}" | wc -c)
echo "Analysing ${#files[@]} files ($((bytes / 1024)) KiB) from ${folders[*]} of $top" >&2

start=$(date +%s.%N)
for file in "${files[@]}"; do
  set +e
  line=$(TMPDIR="$work" timeout "$limit" "$driver" "$file" 2>/dev/null) # a killed run leaves its folder in $work
  rc=$?
  set -e
  name="${file#"$work/$top/"}"
  if [ "$rc" -eq 124 ]; then
    echo "hang - $name" >> "$log"
  elif [ "$rc" -ne 0 ] || [ -z "$line" ]; then
    echo "crash($rc) - $name" >> "$log"
  else
    read -r status ms _ <<< "$line"
    echo "status$status $ms $name" >> "$log"
  fi
done
end=$(date +%s.%N)

echo "Outcome per file (one line each in $log):"
awk '{ n[$1]++; if ($2 != "-") t[$1] += $2 }
     END { for (k in n) printf "  %-10s %5d files  %9.1f ms analysing\n", k, n[k], t[k] }' "$log" | sort
awk -v start="$start" -v end="$end" -v bytes="$bytes" '
     $2 != "-" { t += $2 }
     END { printf "  total      %5d files  %9.1f ms analysing (%.1f MB/s), %.1f s wall\n",
                  NR, t, bytes / 1048576 / (t / 1000), end - start }' "$log"
echo "Slowest files:"
grep '^status' "$log" | sort -k2 -g -r | head -n 5 | sed 's/^/  /'

echo "Through veltro-check (-j 2, as a user runs it):"
set +e
TMPDIR="$work" "$runner" -q --ng-only -j 2 --timeout "$limit" "${files[@]}" > "$build/sweep-runner.out" 2> "$build/sweep-runner.err"
set -e
analysed=$(grep -c ': score: ' "$build/sweep-runner.out" || true)
refused=$(grep -c ': error: ' "$build/sweep-runner.out" || true)
replaced_files=$(grep -c 'にない文字 [0-9]* 個を' "$build/sweep-runner.err" || true)
replaced_chars=$(grep -o 'にない文字 [0-9]* 個を' "$build/sweep-runner.err" | awk '{ s += $2 } END { print s + 0 }')
nul_files=$(grep -c 'NUL 文字があります' "$build/sweep-runner.err" || true)
echo "  analysed   $analysed of ${#files[@]} files, $refused not analysed"
echo "  replaced   $replaced_chars characters without a Shift_JIS form by 〓, in $replaced_files files"
echo "  NUL        $nul_files files with a NUL in code"
grep ': error: ' "$build/sweep-runner.out" | head -n 5 | sed 's/^/  /' || true

! grep -q -E '^(hang|crash)' "$log" && [ "$refused" -eq 0 ] && [ "$analysed" -eq "${#files[@]}" ]
