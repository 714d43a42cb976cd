#!/usr/bin/env bash
# The benchmarks, side by side in one run, ratios printed (not a test: the
# figures depend on the machine). Generated databases are kept in BENCH_WORK
# (default /tmp/add-dhl-docs-bench) between runs.
#   scripts/bench.sh [RUNS]      RUNS timed runs of each command (default 5)
# BENCH_MILLION=1 adds a 1,000,000-panel database (made once, some minutes);
# BENCH_INSTRUCTIONS=1 counts instructions under callgrind (slow: minutes).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
build=$(realpath -m "${BENCH_BUILD:-build-bench}")
work=$(realpath -m "${BENCH_WORK:-/tmp/add-dhl-docs-bench}")
bin=$build/bench

# Milliseconds of one run of a command, its output thrown away.
millis() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "bench: '$*' failed" >&2; return 1; }
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}'; }

# The window's figures, run inside a display of their own (see below).
if [ "${1:-}" = "--window" ]; then
  runs=${2:-5}
  main=() empty=()
  for _ in $(seq "$runs"); do
    main+=("$(millis "$bin/ui_window_start" main)")
    empty+=("$(millis "$bin/ui_window_start" empty)")
  done
  m=$(printf '%s\n' "${main[@]}" | median)
  e=$(printf '%s\n' "${empty[@]}" | median)
  echo "window start until shown: frmMain ${m} ms, empty Qt window ${e} ms, ratio $(ratio "$m" "$e") (target <= 1.5)"
  "$bin/ui_keystroke" | sed 's/^/  /'
  exit 0
fi

mkdir -p "$work"
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" -j "$(nproc)" --target make_parcelon master_pages io_floor add-dhl-docs-cli jet4; } >"$work/build.log" 2>&1; then
  tail -20 "$work/build.log" >&2
  echo "bench: the build failed (log: $work/build.log)" >&2
  exit 1
fi
# The same install without its rollback journal, only to measure what the journal costs.
if ! { cmake -S . -B "$build-nojournal" -G Ninja -DCMAKE_BUILD_TYPE=Release -DJET_JOURNAL=OFF -DBUILD_UI=OFF \
         -DBUILD_TESTING=OFF && cmake --build "$build-nojournal" -j "$(nproc)" --target add-dhl-docs-cli; } \
     >>"$work/build.log" 2>&1; then
  echo "bench: the build without the journal failed (log: $work/build.log)" >&2
  exit 1
fi
have_ui=0
cmake --build "$build" -j "$(nproc)" --target ui_window_start ui_keystroke >/dev/null 2>&1 && have_ui=1
cli=$build/tools/add-dhl-docs-cli

make_db() {  # name panels master
  [ -f "$work/$1.mdb" ] || "$bin/make_parcelon" "$work/$1.mdb" --panels "$2" --master "$3" >/dev/null
}
make_db large 200000 5000
make_db quarter 50000 1250
make_db master50 1000 50
make_db master5000 1000 5000
sizes="quarter large"
if [ "${BENCH_MILLION:-0}" = 1 ]; then
  make_db million 1000000 5000
  sizes="quarter large million"
fi
ls -l "$work"/*.mdb | awk '{printf "  %s: %d MB\n", $NF, $5 / 1048576}'

# "WALL CPU" milliseconds of one run (CPU = user + system), output thrown away.
timed() {
  /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" >/dev/null 2>&1 || { echo "bench: '$*' failed" >&2; return 1; }
  awk '{printf "%d %d", $1 * 1000, ($2 + $3) * 1000}' "$work/time"
}

echo "== install with the console front end against mdb-export of Panel (same file, $runs runs each, in turn)"
echo "  $(nproc) processors (a scan tests rows on up to 4 threads)"
install=() export=() installCpu=() exportCpu=()
for _ in $(seq "$runs"); do
  cp "$work/large.mdb" "$work/copy.mdb" && sync "$work/copy.mdb"  # the copy's own writes are not the install's
  read -r wall cpu <<<"$(timed "$cli" --yes "$work/copy.mdb")"
  install+=("$wall") installCpu+=("$cpu")
  read -r wall cpu <<<"$(timed sh -c "mdb-export '$work/large.mdb' Panel >/dev/null")"
  export+=("$wall") exportCpu+=("$cpu")
done
"$build/tools/jet4" check "$work/copy.mdb" | tail -1 | sed 's/^/  jet4 check after the install: /'
i=$(printf '%s\n' "${install[@]}" | median)
x=$(printf '%s\n' "${export[@]}" | median)
ic=$(printf '%s\n' "${installCpu[@]}" | median)
xc=$(printf '%s\n' "${exportCpu[@]}" | median)
echo "  install ${i} ms (runs: ${install[*]}), mdb-export ${x} ms (runs: ${export[*]})"
echo "  install / mdb-export = $(ratio "$i" "$x") (target <= 0.15)"
# The install flushes what it writes to the disk; the reader writes nothing.
# The processor time of each is the work apart from such waits, summed over
# threads (the install's scans test rows on several).
echo "  processor time (user + system): install ${ic} ms, mdb-export ${xc} ms, ratio $(ratio "$ic" "$xc") (target <= 0.15)"

echo "== install against the floor: the file read from the page cache, the changed pages written and flushed, their originals written and flushed ($runs runs)"
floor=()
for _ in $(seq "$runs"); do
  read -r r w o pages <<<"$("$bin/io_floor" "$work/large.mdb" "$work/copy.mdb" "$work")"
  floor+=("$(awk -v r="$r" -v w="$w" -v o="$o" 'BEGIN {printf "%d", r + w + o + 0.5}')")
  echo "  read ${r} ms, ${pages} changed pages written and flushed ${w} ms, their originals ${o} ms"
done
f=$(printf '%s\n' "${floor[@]}" | median)
echo "  install ${i} ms against the floor ${f} ms (runs: ${floor[*]}): ratio $(ratio "$i" "$f") (target <= 1.5)"

echo "== install with its rollback journal against the same install without it (large.mdb, $runs runs each, in turn)"
echo "  on $(df -T "$work" | awk 'NR == 2 {print $2}') (a file system in memory would hide the flushes)"
journaled=() plain=() journaledCpu=() plainCpu=()
for _ in $(seq "$runs"); do
  cp "$work/large.mdb" "$work/copy.mdb" && sync "$work/copy.mdb"
  read -r wall cpu <<<"$(timed "$cli" --yes "$work/copy.mdb")"
  journaled+=("$wall") journaledCpu+=("$cpu")
  cp "$work/large.mdb" "$work/copy.mdb" && sync "$work/copy.mdb"
  read -r wall cpu <<<"$(timed "$build-nojournal/tools/add-dhl-docs-cli" --yes "$work/copy.mdb")"
  plain+=("$wall") plainCpu+=("$cpu")
done
j=$(printf '%s\n' "${journaled[@]}" | median)
p=$(printf '%s\n' "${plain[@]}" | median)
jc=$(printf '%s\n' "${journaledCpu[@]}" | median)
pc=$(printf '%s\n' "${plainCpu[@]}" | median)
echo "  wall: with the journal ${j} ms (runs: ${journaled[*]}), without ${p} ms (runs: ${plain[*]}), ratio $(ratio "$j" "$p") (target <= 1.2)"
echo "  processor time (all threads): with ${jc} ms, without ${pc} ms, ratio $(ratio "$jc" "$pc") (target <= 1.2)"

echo "== Master check against a full scan of Master (pages read)"
"$bin/master_pages" "$work/master50.mdb" "$work/master5000.mdb" | sed 's/^/  /'

echo "== peak resident memory of the install"
for f in master50 $sizes; do
  cp "$work/$f.mdb" "$work/copy.mdb"
  /usr/bin/time -f '%M' -o "$work/rss" "$cli" --yes "$work/copy.mdb" >/dev/null 2>&1
  kb=$(tail -1 "$work/rss")
  echo "  $f.mdb: $((kb / 1024)) MB ($kb KB) (target <= 32 MB, flat)"
done

if [ "${BENCH_INSTRUCTIONS:-0}" = 1 ] && command -v valgrind >/dev/null; then
  echo "== instructions (callgrind, all threads)"
  # "Collected : N" of one run under callgrind.
  collected() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/Collected/ {print $NF}'; }
  for f in $sizes; do
    cp "$work/$f.mdb" "$work/copy.mdb"
    n=$(collected "$cli" --yes "$work/copy.mdb")
    case $f in quarter) panels=50000 ;; large) panels=200000 ;; *) panels=1000000 ;; esac
    echo "  install on $f.mdb ($panels panels): $n instructions, $(awk -v n="$n" -v p="$panels" 'BEGIN {printf "%.0f", n / p}') per panel"
  done
  x=$(collected mdb-export "$work/large.mdb" Panel)
  cp "$work/large.mdb" "$work/copy.mdb"
  n=$(collected "$cli" --yes "$work/copy.mdb")
  echo "  large.mdb: install $n, mdb-export $x: ratio $(ratio "$n" "$x") (target <= 0.08)"
fi
rm -f "$work/copy.mdb" "$work/rss" "$work/time"

# Only where Wine and the Windows programs of scripts/build-windows are.
BENCH_BUILD=$build BENCH_WORK=$work "$root/scripts/bench-wine.sh" "$runs"

echo "== the window"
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
