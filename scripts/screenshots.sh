#!/usr/bin/env bash
# Makes the screenshots of docs/images from the real program on a virtual screen (Xvfb): the
# summary of a small sample and the source viewer on its first finding. Run it again whenever
# the windows change, and look at the pictures before committing them.
# Usage: scripts/screenshots.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

if [ "${1:-}" != "--inside" ]; then
  # Xvfb is the screen, xdotool presses the keys and clicks, ImageMagick's import takes the
  # windows and writes PNG.
  bash scripts/install-deps.sh xvfb xauth xdotool imagemagick fonts-ipafont-gothic qt6-translations-l10n
  build="${1:-build}"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRO_GUI=ON >/dev/null
  cmake --build "$build" --target veltro_program veltro veltro_app_files
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" --inside "$(realpath "$build")"
fi

app_source="$2"
work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A copy of the program folder, so the pictures start from the default settings and window
# sizes, and the build's own copy is left as it was.
cp -a "$app_source/app" "$work/app"
rm -f "$work/app/inifile/windows.ini"
mkdir -m 700 "$work/run" "$work/src"
export XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
# The quick start's sample, with a Japanese comment as the people it is for write them.
iconv -f UTF-8 -t CP932 >"$work/src/hello.c" <<'C'
/* hello.c: 名前を読んで挨拶する */
#include <stdio.h>

int main(void)
{
    char name[16];
    gets(name);
    switch (name[0]) {
    case 'a':
        printf("a\n");
        break;
    }
    return 0;
}
C

window() {  # the newest visible window whose title is $1, waiting for it
  local id
  for _ in $(seq "${tries:-100}"); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1 || true)"
    if [ -n "$id" ] && [ "$id" != "${2:-}" ]; then
      sleep 1  # mapped is not yet laid out and painted
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  echo "screenshots: no window \"$1\" appeared" >&2
  return 1
}
shoot() {  # window id, file name
  sleep 1  # painted
  import -window "$1" "png:$work/$2"
  # Small in the repository: 8-bit colour map, no metadata.
  convert "$work/$2" -strip -colors 256 "PNG8:$root/docs/images/$2"
  echo "docs/images/$2: $(identify -format '%wx%h' "$root/docs/images/$2"), $(stat -c %s "$root/docs/images/$2") bytes"
}
click() {  # window id, x, y, clicks
  xdotool mousemove --window "$1" "$2" "$3" click --repeat "${4:-1}" --delay 120 1
}

mkdir -p "$root/docs/images"
(cd "$work/app" && exec ./veltro "$work/src/hello.c") &
pid=$!
confirm="$(window '^確認メッセージ$')"
# A key pressed before the box takes keys is lost: press until the box is gone.
for _ in $(seq 50); do
  xdotool windowfocus --sync "$confirm" key Return 2>/dev/null || true
  sleep 0.3
  xdotool search --onlyvisible --name '^確認メッセージ$' >/dev/null 2>&1 || break
done
summary="$(window '^Veltro/解析結果$' "$confirm")"
click "$summary" 22 440  # NGの項目だけ表示
shoot "$summary" summary.png

detail=""
for _ in $(seq 5); do
  xdotool windowfocus --sync "$summary" key alt+t d  # ツール(T) → 詳細(D)
  detail="$(tries=10 window '^Veltro/解析結果$' "$summary" 2>/dev/null)" && break
done
[ -n "$detail" ] || { echo "screenshots: the detail window did not open" >&2; exit 1; }
click "$detail" 235 471  # 行番号順に表示: the whole-file verdict first, then the findings by line
sleep 1
click "$detail" 120 86 2  # the second row, the first finding on a line
viewer="$(window '^Veltro/ソースファイル$')"
shoot "$viewer" viewer.png
