#!/usr/bin/env bash
# Cross-builds the console programs for Windows into build-windows/: jet4.exe
# and add-dhl-docs-cli.exe, self-contained. The window needs Qt 6 for Windows,
# which Debian does not ship, so it is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DBUILD_UI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build-windows -j "$(nproc)" --target jet4 add-dhl-docs-cli
ls -l build-windows/tools/jet4.exe build-windows/tools/add-dhl-docs-cli.exe
