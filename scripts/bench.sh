#!/usr/bin/env bash
# The benchmarks, side by side in one run with the programs in turn, every
# figure as the median of its runs and their spread, ending with a table of
# every figure against its target (not a test: the figures depend on the
# machine). Generated databases are kept in BENCH_WORK (default
# /tmp/add-dhl-docs-bench) between runs.
#   scripts/bench.sh [RUNS]      RUNS runs of each program (default 5)
# BENCH_MILLION=1 adds the 1,000,000-panel database to every figure (made once,
# some minutes); BENCH_INSTRUCTIONS=1 counts instructions under callgrind
# (minutes); BENCH_JOBS, the build's parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
build=$(realpath -m "${BENCH_BUILD:-build-bench}")
work=$(realpath -m "${BENCH_WORK:-/tmp/add-dhl-docs-bench}")
jobs=${BENCH_JOBS:-$(nproc)}
bin=$build/bench
cli=$build/tools/add-dhl-docs-cli
plain_cli=$build-nojournal/tools/add-dhl-docs-cli  # the same install without its rollback journal
source scripts/lib/bench.sh

# The window's figures, run inside a display of their own (see the end).
if [ "${1:-}" = "--window" ]; then
  runs=${2:-5}
  for _ in $(seq "$runs"); do
    measured window.main "$bin/ui_window_start" main
    measured window.empty "$bin/ui_window_start" empty
  done
  echo "  start until shown: frmMain $(stats window.main.wall) ms, empty Qt window $(stats window.empty.wall) ms," \
    "ratio $(compare "window start / an empty Qt window's, wall" window.main.wall window.empty.wall 1.5) (target <= 1.5)"
  "$bin/ui_keystroke" | sed 's/^/  /'
  exit 0
fi

build_programs() {
  if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
         cmake --build "$build" -j "$jobs" --target make_parcelon master_pages io_floor measure change_digest \
           add-dhl-docs-cli jet4 &&
         cmake -S . -B "$build-nojournal" -G Ninja -DCMAKE_BUILD_TYPE=Release -DJET_JOURNAL=OFF -DBUILD_UI=OFF \
           -DBUILD_TESTING=OFF &&
         cmake --build "$build-nojournal" -j "$jobs" --target add-dhl-docs-cli; } >"$work/build.log" 2>&1; then
    tail -20 "$work/build.log" >&2
    echo "bench: the build failed (log: $work/build.log)" >&2
    exit 1
  fi
  have_ui=0
  cmake --build "$build" -j "$jobs" --target ui_window_start ui_keystroke >/dev/null 2>&1 && have_ui=1
}

# install_rounds NAME: RUNS rounds on NAME.mdb, each of the install, the
# floor its writes set, the install without the journal and mdb-export of
# Panel, one after the other. Leaves the last install in $work/copy.mdb.
install_rounds() {
  local name=$1 copy=$work/copy.mdb out read write originals
  for _ in $(seq "$runs"); do
    fresh_copy "$name" "$copy"
    measured "$name.install" "$cli" --yes "$copy"
    out=$("$bin/io_floor" "$work/$name.mdb" "$copy" "$work") || exit 1
    read -r read write originals changed_pages original_pages <<<"$out"
    record "$name.floor.read" "$read"
    record "$name.floor.write" "$write"
    record "$name.floor.originals" "$originals"
    record "$name.floor" "$(awk -v a="$read" -v b="$write" -v c="$originals" 'BEGIN {printf "%.1f", a + b + c}')"
    fresh_copy "$name" "$work/plain.mdb"
    measured "$name.plain" "$plain_cli" --yes "$work/plain.mdb"
    measured "$name.export" mdb-export "$work/$name.mdb" Panel
  done
}

# check_written NAME: the file the install left against the digest of what
# main wrote (bench/written-digests.txt), in the closing table.
check_written() {
  local got want result=DIFFERENT
  got=$("$bin/change_digest" "$work/$1.mdb" "$work/copy.mdb")
  want=$(awk -v name="$1" '$1 == name {print $2}' bench/written-digests.txt)
  [ "$got" = "$want" ] && result=OK
  echo "  the file written: $result (change digest $got, main's ${want:-not recorded})"
  outcome "file written, $(panels_of "$1") panels" "$result" "same bytes as main" "$([ $result = OK ] && echo pass || echo FAIL)"
  cmp -s "$work/copy.mdb" "$work/plain.mdb" || echo "  the build without the journal wrote another file" >&2
}

# check_floor NAME: what the floor counts against what one install reads and
# writes under strace.
check_floor() {
  command -v strace >/dev/null || { echo "  (no strace: the floor's pages not checked against the install's)"; return 0; }
  local out reads read_pages pages journal_pages
  fresh_copy "$1" "$work/copy.mdb"
  out=$(positioned_io "$work/copy.mdb" "$cli" --yes "$work/copy.mdb") || exit 1
  read -r reads _ read_pages pages journal_pages <<<"$out"
  echo "  the floor's pages against one install's (strace): it wrote $pages distinct pages of the file" \
    "(the floor: the $changed_pages that differ), $journal_pages pages' worth of journal (the floor: the" \
    "$original_pages originals), and read $read_pages pages' worth in $reads calls (the floor: the whole file once," \
    "$(($(stat -c %s "$work/$1.mdb") / 4096)) pages)"
}

# show_times PROGRAM KEY PANELS: its wall and processor times, here and in the closing table.
show_times() {
  local shown
  shown="$(stats "$2.wall") / $(stats "$2.cpu")"
  printf '  %-34s wall / processor: %s ms\n' "$1:" "$shown"
  info "$1, wall / processor (ms), $3 panels" "$shown"
}

install_section() {
  local name=$1 panels
  panels=$(panels_of "$name")
  echo "== $panels panels ($name.mdb): the install, its floor, the install without the journal, mdb-export of Panel" \
    "($runs rounds, in turn)"
  install_rounds "$name"
  show_times "install (add-dhl-docs-cli --yes)" "$name.install" "$panels"
  show_times "install without the journal" "$name.plain" "$panels"
  show_times "mdb-export F Panel" "$name.export" "$panels"
  echo "  the floor: the file read from the page cache $(stats "$name.floor.read") ms, its $changed_pages changed pages" \
    "written and flushed $(stats "$name.floor.write") ms, their $original_pages originals written and flushed" \
    "$(stats "$name.floor.originals") ms; in all $(stats "$name.floor") ms"
  info "floor (ms), $panels panels" "$(stats "$name.floor")"
  echo "  install / mdb-export: wall $(compare "install / mdb-export, wall, $panels panels" \
    "$name.install.wall" "$name.export.wall" 0.15), processor $(compare "install / mdb-export, processor, $panels panels" \
    "$name.install.cpu" "$name.export.cpu" 0.15) (targets <= 0.15)"
  echo "  install / floor, wall: $(compare "install / floor, wall, $panels panels" "$name.install.wall" "$name.floor" 1.5)" \
    "(target <= 1.5)"
  echo "  with the journal / without: wall $(compare "journal / none, wall, $panels panels" "$name.install.wall" \
    "$name.plain.wall" 1.2), processor $(compare "journal / none, processor, $panels panels" "$name.install.cpu" \
    "$name.plain.cpu" 1.2) (targets <= 1.2)"
  "$build/tools/jet4" check "$work/copy.mdb" | tail -1 | sed 's/^/  jet4 check after the install: /'
  check_written "$name"
  check_floor "$name"
}

memory_section() {
  echo "== peak resident memory of the install (MB of 1,048,576 bytes; target <= 32 at any size)"
  local name
  for _ in $(seq "$runs"); do
    for name in master50 quarter; do
      fresh_copy "$name" "$work/copy.mdb"
      measured "$name.install" "$cli" --yes "$work/copy.mdb"
    done
  done
  for name in master50 quarter $sizes; do
    echo "  $name.mdb ($(panels_of "$name") panels): $(stats "$name.install.peak") MB"
    [ "$name" = master50 ] && continue
    local most
    most=$(spread "$name.install.peak")
    verdict "peak memory (MB), $(panels_of "$name") panels" "${most##*–}" 32 "$(stats "$name.install.peak")"
  done
}

# collected COMMAND...: the instructions of one run under callgrind, every thread.
collected() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/Collected/ {print $NF}'; }

instructions_section() {
  echo "== instructions (callgrind, all threads; one run each: a count that a busy machine does not disturb)"
  local name n per
  for name in quarter $sizes; do
    fresh_copy "$name" "$work/copy.mdb"
    n=$(collected "$cli" --yes "$work/copy.mdb")
    [ "$name" = large ] && record large.instructions "$n"
    per=$(awk -v n="$n" -v p="$(panels_of "$name")" 'BEGIN {printf "%.0f", n / p}')
    echo "  install on $name.mdb ($(panels_of "$name") panels): $n instructions, $per per panel"
    info "instructions per panel, $(panels_of "$name") panels" "$per"
  done
  n=$(collected mdb-export "$work/large.mdb" Panel)
  record large.export.instructions "$n"
  echo "  mdb-export F Panel on large.mdb: $n instructions;" \
    "ratio $(compare "install / mdb-export, instructions, 200000 panels" large.instructions \
      large.export.instructions 0.08) (target <= 0.08)"
}

window_section() {
  echo "== the window ($runs runs each, in turn)"
  if [ "$have_ui" -ne 1 ]; then
    echo "  skipped: the window was not built (Qt missing?)"
  elif [ -n "${DISPLAY:-}" ]; then
    "$root/scripts/bench.sh" --window "$runs"
  elif command -v xvfb-run >/dev/null; then
    BENCH_BUILD=$build xvfb-run -a "$root/scripts/bench.sh" --window "$runs" 2> >(grep -v XDG_RUNTIME_DIR >&2)
  else
    echo "  no display and no xvfb-run: offscreen platform instead"
    QT_QPA_PLATFORM=offscreen "$root/scripts/bench.sh" --window "$runs"
  fi
}

mkdir -p "$work"
build_programs
sizes=large
[ "${BENCH_MILLION:-0}" = 1 ] && sizes="large million"
for name in master50 master5000 quarter $sizes; do make_database "$name"; done
for name in master50 master5000 quarter $sizes; do echo "$work/$name.mdb"; done | xargs ls -l | awk '{printf "  %s: %d MB\n", $NF, $5 / 1048576}'
echo "  $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg); the databases on" \
  "$(df -T "$work" | awk 'NR == 2 {print $2}') (a file system in memory would hide the flushes)"
summary_begin

for name in $sizes; do install_section "$name"; done
memory_section
if [ "${BENCH_INSTRUCTIONS:-0}" = 1 ] && command -v valgrind >/dev/null; then instructions_section; fi

echo "== Master check against a full scan of Master (pages read)"
"$bin/master_pages" "$work/master50.mdb" "$work/master5000.mdb" | sed 's/^/  /'
rm -f "$work/copy.mdb" "$work/plain.mdb"

# Only where Wine and the Windows programs of scripts/build-windows are.
BENCH_BUILD=$build BENCH_WORK=$work BENCH_MILLION=${BENCH_MILLION:-0} "$root/scripts/bench-wine.sh" "$runs" ||
  echo "bench: the Windows figures are incomplete (above)" >&2
window_section
rm -f "$work/stderr"
summary_end
