#!/usr/bin/env bash
# Fuzzes under ASan and UBSan, with libFuzzer, the three targets of fuzz/: the
# file reader and the checker (fuzz_reader), the journal's reader, rollback and
# ways out (fuzz_journal), and the install in this process (fuzz_install).
#   scripts/fuzz.sh [SECONDS] [WORKERS]     default: 60 seconds, one worker
# The run takes SECONDS in all: with fewer than three workers the targets run
# one after another, a third of the time each, one worker at a time; with
# more, side by side for the whole time, the workers shared out among them
# (the first targets taking what does not divide). The inputs damage the Jet 4
# fixtures of ../shared, read at run time; the work folder (FUZZ_WORK, default
# /tmp/add-dhl-docs-fuzz) keeps each target's corpus from run to run, and
# findings land in its artifacts/, named after their target. Exits 0 when
# nothing was found, 1 on a finding, 77 when clang or libFuzzer is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
workers=${2:-1}
work=$(realpath -m "${FUZZ_WORK:-/tmp/add-dhl-docs-fuzz}")
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
targets=(fuzz_reader fuzz_journal fuzz_install)

probe=$(mktemp -d)
# The damaged copies of this run (a folder per process), in memory when possible.
scratch=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/fuzz.XXXXXX")
trap 'rm -rf "$probe" "$scratch"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! command -v clang++ >/dev/null || ! clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  echo "fuzz: skipped: clang++ with libFuzzer is not available"
  exit 77
fi

CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_FUZZERS=ON -DSANITIZE=ON \
  -DBUILD_UI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)" >/dev/null

fixtures=$(realpath -m ../shared/fixtures)
if [ ! -d "$fixtures/parcelon" ]; then
  echo "fuzz: skipped: no fixtures in ../shared"
  exit 77
fi
export FUZZ_FIXTURES=$fixtures FUZZ_SCRATCH=$scratch
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$work/artifacts" "$work/logs"
rm -f "$work"/logs/*.log  # the counts below are this run's

# A target's seeds: for the damage scripts (tests/hardness/damage_script.h),
# each untouched fixture without a journal and with one; the journal target
# writes its own, a fixture's byte and the journal of an interrupted change.
seed() {
  local target=$1 dir=$work/$1/seeds
  mkdir -p "$dir" "$work/$target/corpus"
  case $target in
    fuzz_journal) export FUZZ_JOURNAL_SEEDS=$dir ;;
    *) for n in $(seq 0 11) $(seq 128 139); do printf "\\x$(printf %02x "$n")" >"$dir/fixture-$n"; done ;;
  esac
}
max_len() { [ "$1" = fuzz_journal ] && echo 32768 || echo 65; }

# Runs `target` for `time` seconds on `n` workers, logging to
# logs/TARGET-N.log. Parallel jobs share the corpus; a job that finds
# something ends and the next one takes its place, so that one run collects
# every finding (the jobs that would start when the time is up are stopped).
run() {
  local target=$1 time=$2 n=$3 status=0
  local flags=(-max_len="$(max_len "$target")" -timeout=60 -rss_limit_mb=2048 -max_total_time="$time"
               -print_final_stats=1 -artifact_prefix="$work/artifacts/$target-")
  local dirs=("$work/$target/corpus" "$work/$target/seeds")
  if [ "$n" -eq 1 ]; then
    "$build/fuzz/$target" "${flags[@]}" "${dirs[@]}" >"$work/logs/$target-0.log" 2>&1 || status=$?
  else
    mkdir -p "$work/logs/$target"
    (cd "$work/logs/$target" && timeout "$((time + 10))" "$build/fuzz/$target" "${flags[@]}" \
       -jobs="$((n * 50))" -workers="$n" "${dirs[@]}") || status=$?
    for f in "$work/logs/$target"/fuzz-*.log; do mv "$f" "$work/logs/$target-${f##*fuzz-}"; done
    [ "$status" -eq 124 ] && status=0
  fi
  [ "$status" -eq 0 ] || echo "fuzz: $target: a finding, see $work/logs/$target-*.log"
  return "$status"
}

# A job that ended prints its count; one cut short by the time limit, its last status line.
runs() {
  for f in "$work"/logs/"$1"-*.log; do
    [ -e "$f" ] || continue
    n=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)$/\1/p' "$f" | tail -1)  # a stopped job may print it twice
    [ -n "$n" ] || n=$(grep -o '^#[0-9][0-9]*' "$f" | tail -1 | tr -d '#')
    echo "${n:-0}"
  done | paste -sd+ | sed 's/^$/0/' | bc
}

for target in "${targets[@]}"; do seed "$target"; done
stamp=$(mktemp)
status=0
if [ "$workers" -lt 3 ]; then
  for target in "${targets[@]}"; do
    run "$target" "$((seconds / 3))" 1 || status=1
  done
else
  pids=()
  for i in "${!targets[@]}"; do
    share=$((workers / 3 + (i < workers % 3 ? 1 : 0)))
    run "${targets[$i]}" "$seconds" "$share" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
fi
total=0
for target in "${targets[@]}"; do
  n=$(runs "$target")
  echo "fuzz: $target: $n runs"
  total=$((total + n))
done
echo "fuzz: $total runs in all"
# Findings of this run only; slow units are not findings.
found=$(find "$work/artifacts" -type f -newer "$stamp" ! -name '*slow-unit-*' | wc -l)
rm -f "$stamp"
echo "fuzz: $found finding(s) in $work/artifacts"
[ "$status" -eq 0 ] && [ "$found" -eq 0 ]
