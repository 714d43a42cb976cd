#!/usr/bin/env bash
# Runs every test, stage by stage: the release build, then the same tests under
# ASan and UBSan, those that run threads under TSan, a short fuzzing run, and
# the Windows programs under Wine. Each stage is named as it starts and timed;
# a table of the stages and their times closes the run (also when one fails).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

stages=()
report() {
  local status=$?
  printf '\n== stages ==\n'
  local line
  for line in "${stages[@]}"; do printf '%s\n' "$line"; done
  [ "$status" -eq 0 ] || printf 'FAILED in stage: %s\n' "${current:-?}"
}
trap report EXIT

# stage NAME COMMAND...: runs the command as one named, timed stage.
stage() {
  current=$1
  shift
  printf '\n== %s ==\n' "$current"
  local start=$SECONDS
  "$@"
  stages+=("$(printf '%-28s %5d s' "$current" $((SECONDS - start)))")
}

skippable() { "$@" || [ $? -eq 77 ]; }  # 77: the stage says why it skipped

stage "build (release, sanitizers)" scripts/build.sh --sanitize
stage "tests (release)" ctest --test-dir build --output-on-failure -j "$jobs"
stage "tests (ASan, UBSan)" env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
stage "tests (TSan)" scripts/tsan.sh "$jobs"
# Skipped without clang and libFuzzer.
stage "fuzzing (60 s)" skippable scripts/fuzz.sh 60
# The Qt window on a virtual display with a window manager: painted while it
# works, closed by the window manager while its boxes are up.
stage "Qt window test (Xvfb)" skippable scripts/qt-gui-test.sh build
# The programs cross-built for Windows, 64- and 32-bit, then run under Wine:
# the console programs beside the Linux ones, the window driven on a virtual display.
stage "Windows build" scripts/build-windows build-windows
stage "Windows package test" scripts/windows-package-test.sh build-windows
stage "Windows smoke test (Wine)" skippable scripts/windows-smoke.sh build-windows
stage "Windows window test (Wine)" skippable scripts/windows-gui-test.sh build-windows
