#!/usr/bin/env bash
# Differential check of the library: builds the library of an older revision (default: the
# merge base with main) and the one in this work tree the same way, runs both over the
# fixtures, the fuzz corpus, generated sources and, with --linux, the Linux sweep's files,
# and compares status, every NgCount, the result file, the normalised copy and the token
# file byte for byte. Lists each input that differs and what differs; exits 1 when any does.
# Usage: scripts/diff-library.sh [--linux] [--generate N] [REVISION] [extra files or folders...]
set -euo pipefail
cd "$(dirname "$0")/.."

linux=0
generate=300
revision=""
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --linux) linux=1 ;;
    --generate) generate="$2"; shift ;;
    *) if [ -z "$revision" ] && git rev-parse --verify -q "$1^{commit}" >/dev/null; then revision="$1"; else extra+=("$1"); fi ;;
  esac
  shift
done
[ -n "$revision" ] || revision=$(git merge-base HEAD main)
revision=$(git rev-parse "$revision")

bash scripts/install-deps.sh g++
build="$(realpath -m build-diff)"
mkdir -p "$build"

# Both libraries are compiled alike from their sources, whatever build files a revision had.
build_library() { # source-tree output.so
  local tree="$1" lib="$2"
  mkdir -p "$lib.obj"
  printf '%s\0' "$tree"/library/engine/*.cpp "$tree"/library/checks/*.cpp |
    xargs -0 -P "$(nproc)" -I{} sh -c 'f="$1"; exec g++ -std=c++17 -O2 -g -fPIC -fvisibility=hidden \
        -fvisibility-inlines-hidden -fno-exceptions -fno-rtti -finput-charset=UTF-8 -fexec-charset=CP932 \
        -pthread -I"$2/library/include" -I"$2/library/engine" -I"$2/library/checks" \
        -c "$f" -o "$3/$(basename "$(dirname "$f")")_$(basename "$f" .cpp).o"' sh {} "$tree" "$lib.obj"
  g++ -shared -pthread -o "$lib" "$lib.obj"/*.o
}

old="$build/old-$revision"
if [ ! -f "$old/libveltro.so" ]; then
  rm -rf "$old"
  mkdir -p "$old/tree"
  git archive "$revision" library | tar -x -C "$old/tree"
  echo "Building the library of $revision" >&2
  build_library "$old/tree" "$old/libveltro.so"
fi
echo "Building the library of this work tree" >&2
rm -rf "$build/new.so" "$build/new.so.obj"
build_library "$PWD" "$build/new.so"
g++ -std=c++17 -O2 -Ibench -Ilibrary/include bench/veltro_diff.cpp -o "$build/veltro_diff" -ldl

mapfile -d '' inputs < <(find tests/fixtures fuzz/corpus -type f -name '*.c' -print0 | sort -z)
if [ ${#extra[@]} -gt 0 ]; then # a grown fuzz corpus has no .c names
  mapfile -d '' -O ${#inputs[@]} inputs < <(find "${extra[@]}" -type f -print0 | sort -z)
fi
if [ "$linux" -eq 1 ]; then
  folders=(kernel lib mm fs/ext4)
  # shellcheck source=linux-source.sh
  source scripts/linux-source.sh
  unpack_linux_source diff-src
  mapfile -d '' -O ${#inputs[@]} inputs < <(find "$work/$top" -name '*.c' -type f -print0 | sort -z)
fi

rm -rf "$build/out-old" "$build/out-new"
mkdir -p "$build/out-old" "$build/out-new"
echo "Running both over ${#inputs[@]} files and $generate generated sources" >&2
"$build/veltro_diff" --lib "$old/libveltro.so" --out "$build/out-old" --generate "$generate" "${inputs[@]}" &
"$build/veltro_diff" --lib "$build/new.so" --out "$build/out-new" --generate "$generate" "${inputs[@]}"
wait $!

# What about input k could explain a change of its lines: a line longer than the old reads
# (1022 bytes for the tokenizer, 999 of the source for item 99, 998 of the token file for
# the items that read it as text), or a literal continued by a backslash at its line's end;
# and which items' counts changed.
why() {
  local old="$build/out-old/$1" reasons=()
  local changed
  changed=$(paste -d' ' "$build/out-old/items" \
    <(tr ' ' '\n' < "$old.status" | tail -n +2) <(tr ' ' '\n' < "$build/out-new/$1.status" | tail -n +2) |
    awk '$2 != $3 { printf "%s%s", (n++ ? "," : ""), $1 }')
  [ -n "$changed" ] && reasons+=("items $changed")
  if LC_ALL=C awk '{ sub(/\r$/, "") } length($0) > 999 { found = 1 } END { exit !found }' "$old.c" 2>/dev/null ||
     LC_ALL=C awk '{ sub(/\r$/, "") } length($0) > 998 { found = 1 } END { exit !found }' "$old.token" 2>/dev/null; then
    reasons+=("long line")
  fi
  if [ -f "$old.token" ] && LC_ALL=C grep -q $'\\\\\r$' "$old.token"; then reasons+=("continued literal"); fi
  [ ${#reasons[@]} -gt 0 ] && echo " [$(IFS=,; echo "${reasons[*]}")]"
  return 0
}

changed=0
total=$(wc -l < "$build/out-old/names")
for ((k = 0; k < total; k++)); do
  parts=()
  for part in status result c token; do
    a="$build/out-old/$k.$part" b="$build/out-new/$k.$part"
    # A file neither build wrote (no result lines after a tokenizer failure) is no difference.
    if [ -e "$a" ] || [ -e "$b" ]; then cmp -s "$a" "$b" || parts+=("$part"); fi
  done
  if [ ${#parts[@]} -gt 0 ]; then
    changed=$((changed + 1))
    echo "differs ($(IFS=,; echo "${parts[*]}")): $k $(sed -n "$((k + 1))p" "$build/out-old/names")$(why "$k")"
  fi
done
echo "$total inputs against $(git rev-parse --short "$revision"): $((total - changed)) identical, $changed differ"
echo "(kept in $build/out-old and $build/out-new as k.status, k.result, k.c, k.token)"
[ "$changed" -eq 0 ]
