#!/usr/bin/env bash
# The differential between platforms: the Windows library (veltro.dll, run under Wine) and
# the Linux library of the same sources, over the fixtures, the fuzz corpus and generated
# sources (Shift_JIS bytes among them), each analysed once as a.c and once more under a
# Japanese file name in CP932 (with a 0x5C trail byte). Compares status, every NgCount, the
# result file, the normalised copy and the token file byte for byte; lists each input that
# differs and exits 1 when any does.
# Usage: scripts/diff-windows.sh [WINDOWS_BUILD_FOLDER] [--generate N]
# The Windows build folder (default build-windows) must hold a build made with
# cmake/mingw-w64.cmake; scripts/test-windows.sh makes one and then runs this.
set -euo pipefail
cd "$(dirname "$0")/.."

windows=build-windows
generate=300
while [ $# -gt 0 ]; do
  case "$1" in
    --generate) generate="$2"; shift ;;
    *) windows="$1" ;;
  esac
  shift
done
windows="$(realpath "$windows")"
[ -x "$windows/wine-run.sh" ] || { echo "no Windows build in $windows" >&2; exit 2; }
cmake --build "$windows" --target veltro veltro_diff

# The Linux library, compiled from this tree's sources as scripts/diff-library.sh does.
build="$(realpath -m build-diff-windows)"
rm -rf "$build/linux.so.obj" "$build/out-linux" "$build/out-windows"
mkdir -p "$build/linux.so.obj"
printf '%s\0' library/engine/*.cpp library/checks/*.cpp |
  xargs -0 -P "$(nproc)" -I{} sh -c 'f="$1"; exec g++ -std=c++17 -O2 -g -fPIC -fvisibility=hidden \
      -fvisibility-inlines-hidden -fno-exceptions -fno-rtti -finput-charset=UTF-8 -fexec-charset=CP932 \
      -pthread -Ilibrary/include -Ilibrary/engine -Ilibrary/checks \
      -c "$f" -o "$2/$(basename "$(dirname "$f")")_$(basename "$f" .cpp).o"' sh {} "$build/linux.so.obj"
g++ -shared -pthread -o "$build/linux.so" "$build/linux.so.obj"/*.o
g++ -std=c++17 -O2 -Ibench -Ilibrary/include bench/veltro_diff.cpp -o "$build/veltro_diff" -ldl

mapfile -d '' inputs < <(find tests/fixtures fuzz/corpus -type f -name '*.c' -print0 | sort -z)
# 日本語ソース.c in CP932: ソ is 0x83 0x5C, a backslash byte inside the name.
japanese=$(printf '\x93\xfa\x96\x7b\x8c\xea\x83\x5c\x81\x5b\x83\x58.c')
# Wine takes 8-bit names in the ANSI code page of its locale: 932 under a Japanese one,
# compiled into the build folder so the machine's locales are left alone.
locales="$windows/locale"
[ -d "$locales/ja_JP.UTF-8" ] || { mkdir -p "$locales" && localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8"; }

total=0
changed=0
for name in a.c "$japanese"; do
  mkdir -p "$build/out-linux" "$build/out-windows"
  echo "Running both over ${#inputs[@]} files and $generate generated sources, named $(printf %s "$name" | iconv -f CP932 -t UTF-8)" >&2
  # Scratch folders for both inside the build folder (Wine sees it through its Z: drive).
  # Wine hands a program its command line in the ANSI code page: the name goes in as UTF-8.
  mkdir -p "$build/tmp"
  TMPDIR="$build/tmp" "$build/veltro_diff" --lib "$build/linux.so" --out "$build/out-linux" --name "$name" \
    --generate "$generate" "${inputs[@]}"
  TMPDIR="$build/tmp" LOCPATH="$locales" LANG=ja_JP.UTF-8 LC_ALL= "$windows/wine-run.sh" "$windows/bench/veltro_diff.exe" \
    --lib "$windows/app/veltro.dll" --out "$build/out-windows" --name "$(printf %s "$name" | iconv -f CP932 -t UTF-8)" --generate "$generate" "${inputs[@]}"
  count=$(wc -l < "$build/out-linux/names")
  [ "$count" -eq "$(wc -l < "$build/out-windows/names")" ] || { echo "the two runs saw different inputs" >&2; exit 1; }
  for ((k = 0; k < count; k++)); do
    parts=()
    for part in status result c token; do
      a="$build/out-linux/$k.$part" b="$build/out-windows/$k.$part"
      if [ -e "$a" ] || [ -e "$b" ]; then cmp -s "$a" "$b" || parts+=("$part"); fi
    done
    if [ ${#parts[@]} -gt 0 ]; then
      changed=$((changed + 1))
      echo "differs ($(IFS=,; echo "${parts[*]}")): $k $(sed -n "$((k + 1))p" "$build/out-linux/names")"
    fi
  done
  total=$((total + count))
  rm -rf "$build/out-linux.last" "$build/out-windows.last"
  mv "$build/out-linux" "$build/out-linux.last"
  mv "$build/out-windows" "$build/out-windows.last"
done
echo "$total analyses, Windows against Linux: $((total - changed)) identical, $changed differ"
echo "(the last run kept in $build/out-linux.last and $build/out-windows.last)"
[ "$changed" -eq 0 ]
