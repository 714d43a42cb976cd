#!/usr/bin/env bash
# Shows, on a real display, that the window shows its work: an install
# through the window on a large generated database, under Xvfb with a window
# manager, with the pointer read through XFixes every 0.1 s and pictures
# taken during the Panel step and after the success box.
#   scripts/window-progress.sh [PANELS] [OUTDIR]   defaults: 1000000, window-progress
# DATABASE=FILE takes a copy of FILE instead of generating one (make_parcelon
# needs about three minutes for a million panels). Writes OUTDIR/cursor.log
# (seconds, serial, name, size, hot spot, checksum), OUTDIR/events.log,
# OUTDIR/panel-step.png, OUTDIR/success-box.png and OUTDIR/after.png; exits 1
# when the pointer is not the wait cursor throughout the work or not the
# arrow after it. On demand only: it takes minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
ensure_packages xvfb xauth xdotool imagemagick openbox libxfixes-dev fonts-dejavu-core

panels=${1:-1000000}
out=$(realpath -m "${2:-window-progress}")
build=${BUILD_DIR:-build}
[ -x "$build/app/add-dhl-docs" ] && [ -x "$build/tests/x_cursor" ] && [ -x "$build/bench/make_parcelon" ] ||
  { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build "$build" -j "$(nproc)" --target add-dhl-docs x_cursor make_parcelon; }

source scripts/lib/work_dir.sh
start_work_dir window-progress
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.log

prefix="$work/prefix"
mkdir -p "$prefix/drive_c/Parcelon" "$prefix/dosdevices"
ln -s ../drive_c "$prefix/dosdevices/c:"
database="$prefix/drive_c/Parcelon/Parcelon.mdb"
if [ -n "${DATABASE:-}" ]; then
  cp "$DATABASE" "$database"
else
  echo "window-progress: making a database of $panels panels"
  "$build/bench/make_parcelon" "$database" --panels "$panels"
fi

start_display window-progress

WINEPREFIX="$prefix" QT_QPA_PLATFORM=xcb "$build/app/add-dhl-docs" >"$work/app.log" 2>&1 &
pids+=($!)
find_window() { timeout "${2:-20}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
window=$(find_window "Add DHL International Docs Service")
[ -n "$window" ] || { echo "window-progress: the window did not appear" >&2; cat "$work/app.log" >&2; exit 1; }
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" 190 80  # over the install button
sleep 0.5

start=$(date +%s.%N)
event() { echo "$(echo "$(date +%s.%N) - $start" | bc) $*" >>"$out/events.log"; }
"$build/tests/x_cursor" 0.1 600 >"$out/cursor.log" &
probe=$!
pids+=($probe)
sleep 0.5
event idle
xdotool click 1
box=$(find_window "New DHL Service is Available!")
[ -n "$box" ] || { echo "window-progress: no confirmation box" >&2; exit 1; }
xdotool windowactivate --sync "$box"
xdotool mousemove --window "$window" 190 80
xdotool key Return
event confirmed
# Pictures while the work goes on; the last before the success box is the Panel step's.
shot=0
while ! success=$(find_window "Add Service" 0.05) || [ -z "$success" ]; do
  import -window root "$work/work-$shot.png"
  shot=$((shot + 1))
  sleep 0.25
done
event success-box
[ "$shot" -gt 0 ] && cp "$work/work-$((shot - 1)).png" "$out/panel-step.png"
sleep 0.5
import -window root "$out/success-box.png"
xdotool windowactivate --sync "$success"
xdotool key Return
event acknowledged
sleep 1
import -window root "$out/after.png"
event after
kill "$probe"

# The pointer in each phase: over the idle window, during the work, after.
awk -v events="$out/events.log" '
  BEGIN { while ((getline line < events) > 0) { split(line, f, " "); at[f[2]] = f[1] } }
  # The arrow is what the idle window showed first (named left_ptr where a
  # cursor theme is installed); anything else is the wait cursor, whose
  # frames change where the theme animates it.
  NR == 1 { arrow = $6 }
  {
    t = $1; k = ($3 == "left_ptr" || $6 == arrow) ? "arrow" : "wait"
    if (t < at["idle"]) phase = "before"
    else if (t > at["confirmed"] + 0.3 && t < at["success-box"] - 0.3) phase = "work"
    else if (t > at["acknowledged"] + 0.3) phase = "after"
    else next
    n[phase]++; seen[phase, k]++
  }
  END {
    bad = 0
    split("before work after", phases, " ")
    for (i = 1; i <= 3; i++) {
      p = phases[i]; line = ""
      for (key in seen) { split(key, s, SUBSEP); if (s[1] == p) line = line " " s[2] "=" seen[key] }
      printf "%-7s %3d samples:%s\n", p, n[p], line
    }
    if (!n["work"] || seen["work", "wait"] != n["work"]) { print "FAIL: the pointer was not the wait cursor throughout the work"; bad = 1 }
    if (!n["after"] || seen["after", "arrow"] != n["after"]) { print "FAIL: the pointer was not the arrow after the work"; bad = 1 }
    exit bad
  }' "$out/cursor.log"
echo "window-progress: pictures and logs in $out"
