#!/usr/bin/env bash
# Builds the release tree (build/) and, with --sanitize, the sanitizer tree (build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

if [ "${1:-}" = "--sanitize" ]; then
  # Debug keeps the assertions; -O1, the sanitizers' usual level, runs their
  # tests several times faster than -O0 and hides nothing from them.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DSANITIZE=ON >/dev/null
  cmake --build build-asan -j "$jobs"
fi
