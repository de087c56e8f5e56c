#!/usr/bin/env bash
# Real-code sweep: analyses every .c file of a fixed part of Debian's Linux 6.1 source with
# all 48 items, one process per file so that a crash or a hang is pinned to its file.
# Prints one line per outcome (status, crash, hang) and the time taken.
# Usage: scripts/sweep-linux.sh [build-folder] [seconds-per-file]
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-sweep}"
limit="${2:-120}"
folders=(kernel lib mm fs/ext4)

bash scripts/install-deps.sh cmake ninja-build g++

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRO_GUI=OFF -DVELTRO_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target veltro_sweep >/dev/null
driver="$(realpath "$build/bench/veltro_sweep")"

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
! grep -q -E '^(hang|crash)' "$log"
