#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, then
# builds. Safe to run again: apt-get skips what is there, the build is incremental.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config       # compilers and build
  googletest libgtest-dev libgmock-dev               # tests
  qt6-base-dev qt6-base-dev-tools libgl-dev          # the window (Qt 6 Widgets)
  mdbtools                                           # independent reader, the tests' oracle
  xvfb xauth fonts-dejavu-core                       # screenshots and a real font for Qt
  clang libclang-rt-14-dev                           # fuzzing (libFuzzer)
  g++-mingw-w64-x86-64-posix                         # the Windows build (scripts/build-windows.sh)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

scripts/build.sh
