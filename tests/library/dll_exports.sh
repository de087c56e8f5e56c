#!/usr/bin/env bash
# The Windows library exports the entry and item 62 and nothing else.
set -euo pipefail
exports=$(x86_64-w64-mingw32-objdump -p "$1" |
  awk '/^\[Ordinal\/Name Pointer\] Table/ { table = 1; next } table && NF == 0 { table = 0 } table { print $NF }' | sort)
expected=$(printf '%s\n' Analysis_No62 VeltroProc)
if [ "$exports" != "$expected" ]; then
  printf 'exports of %s:\n%s\nexpected:\n%s\n' "$1" "$exports" "$expected" >&2
  exit 1
fi
