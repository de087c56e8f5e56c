#!/usr/bin/env bash
# The Debian package end to end, as root on a machine of its own (CI): build it, check it with
# lintian (no errors), install it with apt-get, use it as an unprivileged user made for the
# test, remove it, and check that nothing of it is left under /usr.
# Usage: scripts/package-test.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "package-test: run as root (it installs a package and adds a user)" >&2; exit 2; }

bash scripts/install-deps.sh lintian dpkg-dev file
build="${1:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target package install_probe
deb=$(ls "$build"/veltro_*.deb)
deb=$(realpath "$deb")

echo "== lintian $deb"
lintian --fail-on error "$deb"

user=veltro-pkgtest
scratch=$(mktemp -d)
# The user's processes go first: userdel refuses a user that still runs one.
remove_user() {
  if id "$user" >/dev/null 2>&1; then
    pkill -KILL -u "$user" 2>/dev/null || true
    userdel -r "$user" 2>/dev/null || true
  fi
}
cleanup() {
  dpkg -s veltro >/dev/null 2>&1 && apt-get purge -y -q veltro >/dev/null
  remove_user
  rm -rf "$scratch"
}
trap cleanup EXIT

# What the package pulls in stays installed: the snapshot then differs by the package alone.
apt-get install -y -q "$deb" >/dev/null
apt-get purge -y -q veltro >/dev/null
find /usr | sort > "$scratch/usr-before"
apt-get install -y -q "$deb"

# A fresh home: nothing of an earlier, interrupted run may answer for this one.
remove_user
useradd -m -s /bin/sh "$user"
home=$(getent passwd "$user" | cut -d: -f6)
as_user() {
  runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@"
}
fail() { echo "package-test: $*" >&2; exit 1; }
install -o "$user" -m 644 tests/fixtures/golden/golden.c "$home/golden.c"
install -m 755 "$build/tests/install/install_probe" "$scratch/install_probe"
chmod 755 "$scratch"
settings="$home/.config/veltro/Veltro.ini"
defaults=/usr/share/veltro/inifile/Veltro.ini

echo "== veltro-check from PATH, with the installed defaults"
[ "$(as_user sh -c 'command -v veltro-check')" = /usr/bin/veltro-check ] || fail "veltro-check is not on PATH"
status=0
as_user veltro-check --ng-only "$home/golden.c" > "$scratch/first.txt" || status=$?
[ "$status" -eq 1 ] || fail "veltro-check exited with $status, expected 1 (findings)"
grep -q '^'"$home"'/golden.c:[0-9]*: \[item 62\]' "$scratch/first.txt" || fail "no finding of item 62"
[ ! -e "$settings" ] || fail "veltro-check wrote the user's settings"

echo "== veltro, offscreen: the user's settings are seeded from the defaults"
as_user veltro &
runner=$!
for _ in $(seq 600); do [ -s "$settings" ] && break; sleep 0.1; done
cmp "$settings" "$defaults" || fail "no copy of the defaults in $settings"
# The run folder is named by the program's process id.
program=""
for _ in $(seq 600); do
  program=$(ls "$home/.cache/veltro" 2>/dev/null | grep -E '^[0-9]+$' | head -n 1 || true)
  [ -n "$program" ] && break
  sleep 0.1
done
[ -n "$program" ] || fail "no run folder under $home/.cache/veltro"
kill "$program"
wait "$runner" || true

echo "== a setting saved through the settings dialog lands in the user's copy"
as_user "$scratch/install_probe" /usr/bin | tee "$scratch/probe.txt"
grep -q "^$settings C00062=0\$" "$scratch/probe.txt" || fail "the dialog did not save C00062=0 to $settings"
grep -q $'^C00062=0\r$' "$settings" || fail "C00062=0 not in $settings"
grep -q $'^C00062=1\r$' "$defaults" || fail "the installed defaults changed"

echo "== veltro-check reads the user's copy"
as_user veltro-check --ng-only "$home/golden.c" > "$scratch/second.txt" || true
grep -q '\[item 62\]' "$scratch/second.txt" && fail "item 62 still analysed after the user turned it off"
grep -q '\[item 1\]' "$scratch/second.txt" || fail "the other items went missing"

echo "== veltro-lsp from PATH answers an editor"
frame() { printf 'Content-Length: %d\r\n\r\n%s' "${#1}" "$1"; }
{
  frame '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}'
  frame '{"jsonrpc":"2.0","id":2,"method":"shutdown"}'
  frame '{"jsonrpc":"2.0","method":"exit"}'
} | as_user veltro-lsp > "$scratch/lsp.txt" || fail "veltro-lsp did not end cleanly"
grep -q textDocumentSync "$scratch/lsp.txt" || fail "veltro-lsp did not answer initialize"

echo "== removal leaves nothing under /usr"
apt-get purge -y -q veltro
find /usr | sort > "$scratch/usr-after"
diff "$scratch/usr-before" "$scratch/usr-after" || fail "files left under /usr"
echo "package-test: passed"
