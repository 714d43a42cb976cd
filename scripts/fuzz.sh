#!/usr/bin/env bash
# Fuzzes the file reader and the checker (fuzz/fuzz_reader.cpp) under ASan and UBSan.
#   scripts/fuzz.sh [SECONDS] [WORKERS]     default: 60 seconds, one worker
# The inputs damage the Jet 4 fixtures of ../shared, read at run time; the
# work folder (FUZZ_WORK, default /tmp/add-dhl-docs-fuzz) keeps the corpus
# from run to run, and findings land in its artifacts/. Exits 0 when nothing was
# found, 1 on a finding, 77 when clang or libFuzzer is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
workers=${2:-1}
work=$(realpath -m "${FUZZ_WORK:-/tmp/add-dhl-docs-fuzz}")
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")

probe=$(mktemp -d)
# The damaged copies of this run (one per fixture and process), in memory when possible.
scratch=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/fuzz-reader.XXXXXX")
trap 'rm -rf "$probe" "$scratch"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! command -v clang++ >/dev/null || ! clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  echo "fuzz: skipped: clang++ with libFuzzer is not available"
  exit 77
fi

CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_FUZZERS=ON -DSANITIZE=ON \
  -DBUILD_UI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target fuzz_reader -j "$(nproc)" >/dev/null

fixtures=$(realpath -m ../shared/fixtures)
if [ ! -d "$fixtures/parcelon" ]; then
  echo "fuzz: skipped: no fixtures in ../shared"
  exit 77
fi
export FUZZ_FIXTURES=$fixtures FUZZ_SCRATCH=$scratch
# Inputs are damage scripts (tests/hardness/damage_script.h); the seeds are
# the untouched fixtures, one script of a single byte each.
mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts"
for n in $(seq 0 11); do printf "\\x$(printf %02x "$n")" >"$work/seeds/fixture-$n"; done

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
flags=(-max_len=65 -timeout=60 -rss_limit_mb=2048 -max_total_time="$seconds" -print_final_stats=1
       -artifact_prefix="$work/artifacts/")
stamp=$(mktemp)
status=0
if [ "$workers" -gt 1 ]; then
  # Parallel jobs share the corpus; a job that finds something ends and the
  # next one takes its place, so that one run collects every finding. Each
  # job logs to logs/fuzz-N.log.
  mkdir -p "$work/logs"
  rm -f "$work"/logs/fuzz-*.log  # the count below is this run's
  (cd "$work/logs" && timeout "$((seconds + 30))" "$build/fuzz/fuzz_reader" "${flags[@]}" \
     -jobs="$((workers * 50))" -workers="$workers" "$work/corpus" "$work/seeds") || status=$?
  [ "$status" -eq 124 ] && status=0
  # A job that ended prints its count; one cut short by the time limit, its last status line.
  runs=$(for f in "$work"/logs/fuzz-*.log; do
           n=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)$/\1/p' "$f" | tail -1)  # a stopped job may print it twice
           [ -n "$n" ] || n=$(grep -o '^#[0-9][0-9]*' "$f" | tail -1 | tr -d '#')
           echo "${n:-0}"
         done | paste -sd+ | bc)
  echo "fuzz: ${runs:-0} runs in all"
else
  "$build/fuzz/fuzz_reader" "${flags[@]}" "$work/corpus" "$work/seeds" || status=$?
fi
# Findings of this run only; slow units are not findings.
found=$(find "$work/artifacts" -type f -newer "$stamp" ! -name 'slow-unit-*' | wc -l)
rm -f "$stamp"
echo "fuzz: $found finding(s) in $work/artifacts"
[ "$status" -eq 0 ] && [ "$found" -eq 0 ]
