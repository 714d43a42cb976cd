#!/usr/bin/env bash
# The Windows console program (scripts/build-windows, 64-bit) under Wine
# against the Linux one, on the same 200,000- and 1,000,000-panel databases,
# programs in turn: wall time of the install (Wine's start in a warm prefix
# included) and the positioned reads and writes of each on the database and
# its journal (strace of the whole process tree). scripts/bench.sh runs it;
# alone:
#   scripts/bench-wine.sh [RUNS]      default 5; BENCH_BUILD, BENCH_WORK as for bench.sh,
#                                     BENCH_WINDOWS the output of scripts/build-windows
# The 1,000,000-panel database takes some four minutes to make, once. Exits 0
# with a line saying why when Wine, strace or the Windows program is missing;
# 1 when the two programs leave different files.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=$(realpath -m "${BENCH_BUILD:-build-bench}")
work=$(realpath -m "${BENCH_WORK:-/tmp/add-dhl-docs-bench}")
exe=$(realpath -m "${BENCH_WINDOWS:-build-windows}")/x64/add-dhl-docs-cli.exe
cli=$build/tools/add-dhl-docs-cli

echo "== the Windows console program under Wine against the Linux one ($runs runs each, in turn)"
skip() { echo "  skipped: $*"; exit 0; }
if ! command -v wine >/dev/null || ! command -v wineboot >/dev/null; then skip "Wine is not installed"; fi
if ! command -v strace >/dev/null; then skip "strace is not installed"; fi
[ -f "$exe" ] || skip "no $exe (scripts/build-windows makes it)"
if [ ! -x "$cli" ] || [ ! -x "$build/bench/make_parcelon" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build "$build" -j "$(nproc)" --target make_parcelon add-dhl-docs-cli >/dev/null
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

source scripts/lib/wine.sh
mkdir -p "$work"
unset DISPLAY WAYLAND_DISPLAY  # a console program needs no window
if [ -f "$work/wine/system.reg" ]; then
  export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
else
  new_wine_prefix "$work/wine"
fi
# The prefix warm, as a user's is: its server (with the services it starts)
# kept running throughout, so that no run pays for starting it.
wineserver -k 2>/dev/null || true  # one left by an earlier run, which may not stay
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit >/dev/null 2>&1

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}'; }
wall() {  # milliseconds of one run, output thrown away
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "bench: '$*' failed" >&2; return 1; }
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}
# "READS WRITES": the positioned calls (one buffer or several) of one run on
# FILE and FILE-journal, whichever process of the run made them.
calls() {  # FILE COMMAND...
  local file=$1
  shift
  strace -f -y -qq -s 0 -e trace=pread64,pwrite64,preadv,pwritev,preadv2,pwritev2 -o "$work/strace" "$@" >/dev/null 2>&1 ||
    { echo "bench: '$*' failed under strace" >&2; return 1; }
  awk -v file="$file" '
    { line = $0; sub(/^[0-9]+ +/, "", line) }
    index(line, "<" file ">,") || index(line, "<" file "-journal>,") || index(line, "<" file "-journal (deleted)>,") {
      if (line ~ /^pread/) r++; else if (line ~ /^pwrite/) w++
    }
    END { printf "%d %d", r, w }' "$work/strace"
}

[ -f "$work/huge.mdb" ] || "$build/bench/make_parcelon" "$work/huge.mdb" --panels 1000000 --master 25000 >/dev/null
[ -f "$work/large.mdb" ] || "$build/bench/make_parcelon" "$work/large.mdb" --panels 200000 --master 5000 >/dev/null
l=() w=()
for _ in $(seq "$runs"); do
  l+=("$(wall "$cli" --version)")
  w+=("$(wall "$loader" "$exe" --version)")
done
echo "  start alone (--version): Windows $(printf '%s\n' "${w[@]}" | median) ms (runs: ${w[*]})," \
  "Linux $(printf '%s\n' "${l[@]}" | median) ms (runs: ${l[*]})"
linux=$work/linux.mdb windows=$work/windows.mdb
winpath=$(winepath -w "$windows" 2>/dev/null)
for db in large huge; do
  l=() w=()
  for _ in $(seq "$runs"); do
    cp "$work/$db.mdb" "$linux" && sync "$linux"
    l+=("$(wall "$cli" --yes "$linux")")
    cp "$work/$db.mdb" "$windows" && sync "$windows"
    w+=("$(wall "$loader" "$exe" --yes "$winpath")")
  done
  cmp -s "$linux" "$windows" || { echo "bench: $db.mdb: the Windows program wrote another file than the Linux one" >&2; exit 1; }
  lm=$(printf '%s\n' "${l[@]}" | median)
  wm=$(printf '%s\n' "${w[@]}" | median)
  echo "  $db.mdb: wall Windows ${wm} ms (runs: ${w[*]}), Linux ${lm} ms (runs: ${l[*]}), ratio $(ratio "$wm" "$lm") (target <= 3)"
  cp "$work/$db.mdb" "$linux" && sync "$linux"
  read -r lr lw <<<"$(calls "$linux" "$cli" --yes "$linux")"
  cp "$work/$db.mdb" "$windows" && sync "$windows"
  read -r wr ww <<<"$(calls "$windows" "$loader" "$exe" --yes "$winpath")"
  echo "  $db.mdb: positioned reads Windows $wr, Linux $lr, ratio $(ratio "$wr" "$lr");" \
    "writes Windows $ww, Linux $lw, ratio $(ratio "$ww" "$lw") (targets <= 2)"
done
rm -f "$linux" "$windows" "$work/strace"
