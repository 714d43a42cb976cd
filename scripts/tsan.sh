#!/usr/bin/env bash
# The tests that run threads, under ThreadSanitizer (build-tsan/): the
# threaded scan, the write-back, the pages held while the journal's thread
# runs behind, the shared opens, two installers at once and
# the console's installs (the scan and the write-back at work in a program).
# Only their program and the programs they start are built.
#   scripts/tsan.sh [JOBS]      default: every core
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE_THREADS=ON -DBUILD_UI=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target thread_tests add-dhl-docs-cli jet4
# A report fails the test: the programs the tests start stop at it too.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir build-tsan --output-on-failure -j "$jobs"
