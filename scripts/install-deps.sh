#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing, and says which
# and why. Another apt or dpkg holding the lock (an update running in the background, a second
# terminal) is waited for, up to VELTRO_APT_LOCK_WAIT seconds (300 by default).
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev qt6-base-dev nlohmann-json3-dev fonts-ipafont-gothic "$@")

why() {
  case "$1" in
    cmake | ninja-build | g++ | pkg-config) echo "the build" ;;
    libgtest-dev) echo "the tests (GoogleTest)" ;;
    qt6-base-dev) echo "the program's windows and the runner (Qt 6)" ;;
    nlohmann-json3-dev) echo "the runner's and language server's JSON" ;;
    fonts-ipafont-gothic) echo "a Japanese font for the windows" ;;
    qt6-translations-l10n) echo "Japanese buttons in Qt's own dialogs" ;;
    nodejs | npm) echo "the report validators fetched from the npm registry" ;;
    libxml2-utils) echo "checking the checkstyle and JUnit reports against their schemas" ;;
    chromium) echo "rendering the HTML report headless" ;;
    pre-commit | git) echo "trying the pre-commit hook in scratch repositories" ;;
    neovim | emacs-nox | elpa-eglot) echo "editors that drive the language server in the tests" ;;
    python3-yaml) echo "reading the CI examples in their test" ;;
    xvfb | xdotool | imagemagick | x11-apps) echo "taking the screenshots on a virtual screen" ;;
    dpkg-dev | file) echo "building the Debian package" ;;
    *) echo "asked for by the caller" ;;
  esac
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
wait_seconds="${VELTRO_APT_LOCK_WAIT:-300}"
echo "Installing ${#missing[@]} Debian package(s) with apt-get (from the Debian package registry):" >&2
for package in "${missing[@]}"; do
  printf '  %-24s for %s\n' "$package" "$(why "$package")" >&2
done
echo "If another apt or dpkg is running, this waits up to $wait_seconds s for it to finish." >&2

# apt-get install waits for the dpkg lock itself (DPkg::Lock::Timeout); apt-get update does not
# wait for the lists lock, so a refused call is tried again until the time is up.
deadline=$((SECONDS + wait_seconds))
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
apt_run() {
  local status said=""
  while :; do
    status=0
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get -o "DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0))" "$@" 2>&1 |
      tee "$log" || status=$?
    [ "$status" -eq 0 ] && return 0
    grep -qE 'Could not get lock|Unable to acquire|Unable to lock' "$log" || break
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "install-deps: another apt or dpkg still held the package lock after $wait_seconds s." >&2
      echo "  Let it finish (a software updater, unattended-upgrades, another apt-get), then run this again;" >&2
      echo "  VELTRO_APT_LOCK_WAIT=SECONDS waits longer." >&2
      exit "$status"
    fi
    [ -n "$said" ] || echo "install-deps: waiting for another apt or dpkg to release the lock (named above)..." >&2
    said=1
    sleep 5
  done
  echo "install-deps: apt-get $1 failed (exit $status); its messages are above." >&2
  exit "$status"
}
apt_run update
apt_run install -y --no-install-recommends "${missing[@]}"
