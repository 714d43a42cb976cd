# shellcheck shell=bash
# Sourced by the scripts: ensure_packages PACKAGE... installs the Debian
# packages that are missing (with sudo when not root) and nothing else, so
# that running a script again installs nothing new. A package may name its
# architecture (wine32:i386) once ensure_architecture has added it.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# ensure_architecture ARCH: lets dpkg install packages of ARCH (i386 for the
# 32-bit half of Wine); the package lists are read again only when it was new.
ensure_architecture() {
  [ "$(dpkg --print-architecture)" = "$1" ] && return 0
  dpkg --print-foreign-architectures | grep -qx "$1" && return 0
  as_root dpkg --add-architecture "$1"
  as_root apt-get update
}
