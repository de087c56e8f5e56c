# Sourced by the scripts that run over real code: installs Debian's Linux 6.1 source when
# missing and unpacks the folders named in `folders` into a fresh temporary folder.
# Sets `work` (removed when the script exits) and `top` (the tree's folder inside it).
unpack_linux_source() {
  local name="$1" tarballs tarball
  bash scripts/install-deps.sh xz-utils linux-source-6.1
  tarballs=(/usr/src/linux-source-6.1.tar.*)
  tarball="${tarballs[0]}"
  top=$(basename "$tarball")
  top="${top%%.tar*}"
  work=$(mktemp -d "${TMPDIR:-/tmp}/veltro-$name-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  tar -xf "$tarball" -C "$work" "${folders[@]/#/$top/}"
}
