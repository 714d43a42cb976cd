#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, then
# builds. Safe to run again: apt-get skips what is there, the build is incremental.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

packages=(
  build-essential cmake ninja-build pkg-config       # compilers and build
  googletest libgtest-dev libgmock-dev               # tests
  qt6-base-dev qt6-base-dev-tools libgl-dev          # the window (Qt 6 Widgets)
  mdbtools                                           # independent reader, the tests' oracle
  xvfb xauth fonts-dejavu-core                       # screenshots and a real font for Qt
  openbox libxfixes-dev imagemagick                  # the window under a window manager, its pointer, pictures
  desktop-file-utils groff-base dpkg-dev lintian     # the installed desktop entry, manual pages and .debs, checked
  clang libclang-rt-14-dev                           # fuzzing (libFuzzer)
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix zip  # the Windows build (scripts/build-windows)
  wine wine64 wine32:i386                            # the Windows programs under Wine, 64- and 32-bit
  xdotool                                            # drives the Windows window under Xvfb
)

ensure_architecture i386  # wine32:i386
ensure_packages "${packages[@]}"
scripts/build.sh
