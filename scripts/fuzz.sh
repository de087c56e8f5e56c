#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a bounded time. Usage: scripts/fuzz.sh [seconds-per-target] [build-folder]
# Exits non-zero when a target finds a crash, a leak or an input that takes over 5 s (the
# walks over nested constructs are linear, so a slow input is a fault like a crash); the input is left in
# <build-folder>/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build="$(realpath -m "${2:-build-fuzz}")"
bash scripts/install-deps.sh clang libclang-rt-14-dev

cxx="${CXX_FUZZ:-clang++}"
flags=(-std=c++17 -g -O1 -fno-omit-frame-pointer -fno-exceptions
       -fsanitize=address,undefined -fno-sanitize-recover=all)

# clang cannot produce Shift_JIS string literals (-fexec-charset accepts only UTF-8), so the
# library is compiled from copies whose non-ASCII characters are written as CP932 octal escapes:
# the bytes then match the gcc build exactly.
src="$build/src"
rm -rf "$src"
mkdir -p "$src" "$build/obj" "$build/artifacts"
for dir in include engine checks; do
  mkdir -p "$src/$dir"
  for file in library/$dir/*.h library/$dir/*.cpp; do
    [ -e "$file" ] || continue
    iconv -f UTF-8 -t CP932 "$file" |
      perl -pe 's/([\x81-\x9f\xe0-\xfc][\x40-\x7e\x80-\xfc]|[\x80-\xff])/join("", map { sprintf("\\%03o", ord) } split(\/\/, $1))/ge' \
        > "$src/$dir/$(basename "$file")"
  done
done

includes=(-I"$src/include" -I"$src/engine" -I"$src/checks" -Ibench -Ifuzz)
objects=()
for file in "$src"/engine/*.cpp "$src"/checks/*.cpp; do
  object="$build/obj/$(basename "$(dirname "$file")")_$(basename "$file" .cpp).o"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link "${includes[@]}" -c "$file" -o "$object"
  objects+=("$object")
done

status=0
# Runs a built target for the time given; the seed corpus stays untouched, new inputs go to the
# build folder's corpus. Usage: fuzz_target NAME MAX_LEN
fuzz_target() {
  local corpus="$build/corpus-$1"
  mkdir -p "$corpus"
  echo "== $1: ${seconds}s" >&2
  if ! "$build/$1" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len="$2" \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$1-" "$corpus" "$PWD/fuzz/corpus"; then
    echo "== $1 FAILED; input kept in $build/artifacts/" >&2
    status=1
  fi
}

for target in fuzz_all_items fuzz_options; do
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "${includes[@]}" "fuzz/$target.cpp" "${objects[@]}" -o "$build/$target"
  fuzz_target "$target" 16384
done
# The front end's readers, with Qt's core (built without the sanitizers: only our code is checked).
mapfile -t qt < <(pkg-config --cflags Qt6Core | tr ' ' '\n' | grep .)
mapfile -t qtlibs < <(pkg-config --libs Qt6Core | tr ' ' '\n' | grep .)
core=(core/source_reading.cpp core/source_saving.cpp core/source_encoding.cpp
      core/sjis.cpp core/jis.cpp)
declare -A extra=([fuzz_suppressions]="lsp/next_steps.cpp core/advice.cpp" [fuzz_save_back]="")
for target in fuzz_suppressions fuzz_save_back; do
  # shellcheck disable=SC2206
  sources=("fuzz/$target.cpp" "${core[@]}" ${extra[$target]})
  "$cxx" "${flags[@]}" "${qt[@]}" -fPIC -fsanitize=fuzzer -Icore -Ilsp -Ilibrary/include "${sources[@]}" \
    "${qtlibs[@]}" -o "$build/$target"
  fuzz_target "$target" 4096
done
exit $status
