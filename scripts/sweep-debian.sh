#!/usr/bin/env bash
# Findings per item per tree over a folder of unpacked source trees (one tree per folder,
# as `apt-get source` leaves them), as TSV on standard output: tree, item, findings.
# With --keep DIR every finding is also kept as DIR/TREE.txt ("path:line:1: warning: text
# [veltro-N]"), so that samples can be read by eye and two runs compared line by line.
# Usage: scripts/sweep-debian.sh [--keep DIR] [--jobs N] TREES-FOLDER VELTRO-CHECK
set -euo pipefail

keep=""
jobs=1
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --) shift; break ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# -ne 2 ]; then
  echo "usage: $0 [--keep DIR] [--jobs N] TREES-FOLDER VELTRO-CHECK" >&2
  exit 2
fi
trees="$1"
checker="$2"
[ -d "$trees" ] || { echo "not a folder: $trees" >&2; exit 2; }
[ -x "$checker" ] || { echo "not a program: $checker" >&2; exit 2; }
[ -z "$keep" ] || mkdir -p "$keep"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/veltro-sweep-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

printf 'tree\titem\tfindings\n'
for tree in "$trees"/*/; do
  name=$(basename "$tree")
  out="$scratch/$name.txt"
  # Exit code 1 only says that findings or low scores were met; 2 and up are failures.
  rc=0
  "$checker" --no-cache --jobs "$jobs" --format gcc -o "$out" -- "$tree" 2>"$scratch/$name.err" || rc=$?
  if [ "$rc" -gt 1 ]; then
    echo "$name: veltro-check ended with $rc" >&2
    sed 's/^/  /' "$scratch/$name.err" >&2
  fi
  [ -f "$out" ] || continue
  # Paths are printed relative to the tree, so that two runs compare line by line.
  sed -i "s|^${tree//|/\\|}||" "$out"
  [ -z "$keep" ] || cp "$out" "$keep/$name.txt"
  grep -o '\[veltro-[0-9]*\]$' "$out" | tr -dc '0-9\n' | sort -n | uniq -c |
    awk -v tree="$name" '{ printf "%s\t%s\t%s\n", tree, $2, $1 }'
done
