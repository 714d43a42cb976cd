#!/usr/bin/env bash
# The Windows console program (scripts/build-windows, 64-bit) under Wine
# against the Linux one, on the same 200,000-panel database as scripts/bench.sh
# (and its 1,000,000-panel one under BENCH_MILLION=1), programs in turn: the
# wall time of the install, Wine's start in a warm prefix included, and the
# positioned reads and writes of each on the database and its journal
# (strace of the whole process tree). scripts/bench.sh runs it; alone:
#   scripts/bench-wine.sh [RUNS]      default 5; BENCH_BUILD, BENCH_WORK, BENCH_MILLION as
#                                     for bench.sh, BENCH_WINDOWS the output of scripts/build-windows
# Exits 0 with a line saying why when Wine, strace or the Windows program is
# missing; 1 when the two programs leave different files.
#
# A warm prefix: made before (wineboot done, its registry written, its files
# in the page cache) and its wineserver, with the services it starts, already
# running and kept running throughout (wineserver -p). That is the state of
# a Windows machine when a user starts a program: the system and its services
# are up, and a program's start is its own loading and Wine's libraries
# mapped into it. Starting wineserver and the services again for each run
# would time the start of the system, which no Windows user pays per program
# (Wine itself keeps the server three seconds after the last program ends,
# so runs in quick succession would mostly share one anyway; -p makes that
# certain rather than a matter of timing). The start alone is shown both ways,
# with the server kept and with it stopped before each run, so that the
# difference can be seen.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=$(realpath -m "${BENCH_BUILD:-build-bench}")
work=$(realpath -m "${BENCH_WORK:-/tmp/add-dhl-docs-bench}")
exe=$(realpath -m "${BENCH_WINDOWS:-build-windows}")/x64/add-dhl-docs-cli.exe
bin=$build/bench
cli=$build/tools/add-dhl-docs-cli
source scripts/lib/bench.sh
source scripts/lib/wine.sh

echo "== the Windows console program under Wine against the Linux one ($runs runs each, in turn)"
skip() { echo "  skipped: $*"; exit 0; }
if ! command -v wine >/dev/null || ! command -v wineboot >/dev/null; then skip "Wine is not installed"; fi
if ! command -v strace >/dev/null; then skip "strace is not installed"; fi
[ -f "$exe" ] || skip "no $exe (scripts/build-windows makes it)"
if [ ! -x "$cli" ] || [ ! -x "$bin/make_parcelon" ] || [ ! -x "$bin/measure" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build "$build" -j "${BENCH_JOBS:-$(nproc)}" --target make_parcelon measure add-dhl-docs-cli >/dev/null
fi

# The 64-bit program's own loader: Debian's `wine` starts the 32-bit one, which
# hands a 64-bit program over to it, Wine started twice.
if command -v wine64 >/dev/null; then
  loader=wine64
elif [ -x /usr/lib/wine/wine64 ]; then
  loader=/usr/lib/wine/wine64
else
  loader=wine
fi
echo "  the 64-bit program, started by $loader"

mkdir -p "$work"
unset DISPLAY WAYLAND_DISPLAY  # a console program needs no window
if [ -f "$work/wine/system.reg" ]; then
  export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
else
  new_wine_prefix "$work/wine"
fi
summary_begin
trap 'wineserver -k 2>/dev/null || true' EXIT

# The start alone with the server stopped before each run, then kept.
stop_server() { wineserver -k 2>/dev/null || true; wineserver -w; }
stop_server  # one left by an earlier run
for _ in $(seq "$runs"); do
  measured start.cold "$loader" "$exe" --version
  stop_server
done
wineserver -p
wine cmd /c exit >/dev/null 2>&1
for _ in $(seq "$runs"); do
  measured start.linux "$cli" --version
  measured start.warm "$loader" "$exe" --version
done
echo "  start alone (--version): Windows $(stats start.warm.wall) ms in the warm prefix, $(stats start.cold.wall) ms when" \
  "its server starts anew; Linux $(stats start.linux.wall) ms"

linux=$work/linux.mdb windows=$work/windows.mdb
winpath=$(winepath -w "$windows" 2>/dev/null)
# install_pair NAME: the two programs in turn on NAME.mdb, their wall times
# and positioned calls against each other in the closing table.
install_pair() {
  local name=$1 panels out lr lw wr ww shown
  panels=$(panels_of "$name")
  make_database "$name"
  for _ in $(seq "$runs"); do
    fresh_copy "$name" "$linux"
    measured "$name.linux" "$cli" --yes "$linux"
    fresh_copy "$name" "$windows"
    measured "$name.windows" "$loader" "$exe" --yes "$winpath"
  done
  if cmp -s "$linux" "$windows"; then
    outcome "Windows file = Linux file, $panels panels" OK "same bytes" pass
  else
    echo "bench: $name.mdb: the Windows program wrote another file than the Linux one" >&2
    outcome "Windows file = Linux file, $panels panels" DIFFERENT "same bytes" FAIL
    differ=1
  fi
  shown=$(compare "Windows (Wine) / Linux, wall, $panels panels" "$name.windows.wall" "$name.linux.wall" 3)
  info "Windows (Wine) / Linux, wall (ms), $panels panels" "$(stats "$name.windows.wall") / $(stats "$name.linux.wall")"
  echo "  $name.mdb ($panels panels): wall Windows $(stats "$name.windows.wall") ms, Linux $(stats "$name.linux.wall") ms," \
    "ratio $shown (target <= 3)"
  fresh_copy "$name" "$linux"
  out=$(positioned_io "$linux" "$cli" --yes "$linux") || exit 1
  read -r lr lw _ <<<"$out"
  fresh_copy "$name" "$windows"
  out=$(positioned_io "$windows" "$loader" "$exe" --yes "$winpath") || exit 1
  read -r wr ww _ <<<"$out"
  verdict "Windows (Wine) / Linux, positioned reads, $panels panels" "$(ratio "$wr" "$lr")" 2 "$(ratio "$wr" "$lr") ($wr / $lr)"
  verdict "Windows (Wine) / Linux, positioned writes, $panels panels" "$(ratio "$ww" "$lw")" 2 "$(ratio "$ww" "$lw") ($ww / $lw)"
  echo "  $name.mdb: positioned reads Windows $wr, Linux $lr, ratio $(ratio "$wr" "$lr");" \
    "writes Windows $ww, Linux $lw, ratio $(ratio "$ww" "$lw") (targets <= 2; one run each, under strace)"
}

differ=0
install_pair large
[ "${BENCH_MILLION:-0}" = 1 ] && install_pair million
rm -f "$linux" "$windows" "$work/stderr"
summary_end
exit "$differ"
