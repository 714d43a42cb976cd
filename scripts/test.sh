#!/usr/bin/env bash
# Runs every test: the release build, then the same tests under ASan and UBSan,
# and those that run threads under TSan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh --sanitize
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
scripts/tsan.sh "$jobs"
# A short run of the reader's fuzzer (scripts/fuzz.sh); skipped without clang and libFuzzer.
scripts/fuzz.sh 60 || [ $? -eq 77 ]
# The Qt window on a virtual display with a window manager: painted while it
# works, closed by the window manager while its boxes are up.
scripts/qt-gui-test.sh build || [ $? -eq 77 ]
# The programs cross-built for Windows, 64- and 32-bit, then run under Wine:
# the console programs beside the Linux ones, the window driven on a virtual display.
scripts/build-windows build-windows
scripts/windows-package-test.sh build-windows
scripts/windows-smoke.sh build-windows || [ $? -eq 77 ]
scripts/windows-gui-test.sh build-windows || [ $? -eq 77 ]
