#!/usr/bin/env bash
# Drives the Qt window on a virtual display with a window manager (Xvfb and
# openbox), as a user would, with xdotool; pictures of the screen with
# ImageMagick. Reads are slowed (tests/shims/slow_reads.cpp) so that an
# install of a generated database of LONG_PANELS panels (200,000 unless set,
# made once per build beside the tests' other generated databases) lasts
# seconds.
#   scripts/qt-gui-test.sh [BUILD] [SCREENS]   defaults: build, no pictures kept
# While the install works: 0.3 s after the confirmation closes, and 0.5 s
# after a window that covered the Qt window has moved away, the window's
# pixels (its status line aside) equal those of the idle window; keys and a
# click made meanwhile are dropped. A close asked by the window manager while
# each box is up (the confirmation, the success box, an error box), while the
# open-file dialog is open and during the install: the box stays until it is
# answered, then the program ends; the file unchanged or completely
# installed, and `jet4 check` OK. SCREENS keeps the picture of the uncovered
# window during the install. Exits 0 when all hold, 1 otherwise, 77 when a
# tool, a program or the fixtures are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build}")
screens=${2:-}
fixtures=$(realpath -m ../shared/fixtures)

skip() { echo "qt-gui-test: skipped: $*"; exit 77; }
for tool in Xvfb openbox xdotool import compare convert display; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
for program in app/add-dhl-docs tests/x_close tests/libslow_reads.so bench/make_parcelon tools/jet4 \
  tools/add-dhl-docs-cli; do
  [ -e "$build/$program" ] || skip "no $program in $build (scripts/build.sh)"
done
original=$fixtures/parcelon/Parcelon.mdb
[ -f "$original" ] || skip "no fixtures in ../shared"

source scripts/lib/work_dir.sh
source scripts/lib/window_tests.sh
start_work_dir qt-gui-test
export LC_ALL=C.UTF-8
started=$SECONDS

long=$(long_install_database "$build")
cp "$long" "$work/long-expected.mdb"
"$build/tools/add-dhl-docs-cli" --yes "$work/long-expected.mdb" >/dev/null 2>&1
cp "$original" "$work/expected.mdb"
"$build/tools/add-dhl-docs-cli" --yes "$work/expected.mdb" >/dev/null 2>&1
head -c 8192 /dev/zero >"$work/broken.mdb"  # no database
start_display qt-gui-test
echo "qt-gui-test: databases and display ready in $((SECONDS - started)) s"

failures=0
fail() { echo "qt-gui-test: FAIL: $*" >&2; failures=$((failures + 1)); }

prefix=$work/prefix
mkdir -p "$prefix/drive_c/Parcelon" "$prefix/dosdevices"
ln -s ../drive_c "$prefix/dosdevices/c:"
database=$prefix/drive_c/Parcelon/Parcelon.mdb

find_window() { timeout "${2:-20}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
showing() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# start_window FILE: the window on a copy of FILE as its default database;
# sets app and window, and leaves the focus on the install button.
start_window() {
  cp "$1" "$database"
  WINEPREFIX=$prefix QT_QPA_PLATFORM=xcb LD_PRELOAD=$build/tests/libslow_reads.so SLOW_READ_MICROSECONDS=1500 \
    "$build/app/add-dhl-docs" >"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
  window=$(find_window "$title")
  [ -n "$window" ] || { fail "the window did not appear"; cat "$work/app.log" >&2; return 1; }
  xdotool windowactivate --sync "$window"
  xdotool mousemove 635 355  # off the window
  sleep 0.5
}
# answer TITLE KEY: the box TITLE shows; KEY answers it.
answer() {
  local box
  box=$(find_window "$1" 60)
  [ -n "$box" ] || { fail "no '$1'"; return 0; }
  xdotool windowactivate --sync "$box" key "$2"
}
stop_window() {
  kill -0 "$app" 2>/dev/null || return 0
  "$build/tests/x_close" "$window"
  ended_within 10 || { fail "$1: the idle window did not end at a close"; kill "$app"; }
  wait "$app" 2>/dev/null || true
}
# shot NAME: the window's client area above its status line, as the screen
# shows it (no compositing: what the window has not painted is not there).
shot() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The status bar: 255 of the client area's 1830 twips.
  import -window "$window" -crop "${WIDTH}x$((HEIGHT - (255 * HEIGHT + 915) / 1830))+0+0" +repage "$work/$1.png"
}
same_as_idle() {
  local differ
  differ=$(compare -metric AE "$work/idle.png" "$work/$1.png" null: 2>&1 || true)
  [ "$differ" = 0 ] || fail "$2: $differ pixels differ from the idle window"
}
checked() {
  "$build/tools/jet4" check "$1" >"$work/check.log" 2>&1 || { fail "$2: jet4 check fails"; cat "$work/check.log" >&2; }
}

# --- Painted while the install works; input dropped -----------------------------
if start_window "$long"; then
  shot idle
  convert -size 260x90 xc:'#c03030' "$work/cover.png"
  display -title cover -geometry +370+290 "$work/cover.png" 2>/dev/null &
  pids+=($!)
  cover=$(find_window cover)
  xdotool windowactivate --sync "$window"
  xdotool key space
  answer "$confirmation" Return
  sleep 0.3
  shot after-box
  showing "$success" && fail "the install took less than 0.3 s: make LONG_PANELS larger"
  same_as_idle after-box "0.3 s after the confirmation closed"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool windowmove "$cover" $((X + 60)) $((Y + 10))
  sleep 0.3
  xdotool windowmove "$cover" 370 290
  sleep 0.5
  shot uncovered
  [ -z "$screens" ] || { mkdir -p "$screens" && import -window root "$screens/qt-window-uncovered-during-install.png"; }
  showing "$success" && fail "the install ended before the picture: make LONG_PANELS larger"
  same_as_idle uncovered "0.5 s after the covering window moved away"
  # Keys and a click while the hourglass shows: dropped.
  xdotool type --delay 20 zz
  xdotool mousemove --window "$window" 190 100 click 1 mousemove 635 355
  answer "$success" Return
  showing "$confirmation" || sleep 1
  showing "$confirmation" && { fail "a click during the install started another"; answer "$confirmation" Escape; }
  shot after
  same_as_idle after "after the install (input made during it was replayed?)"
  cmp -s "$work/long-expected.mdb" "$database" || fail "the window's install differs from add-dhl-docs-cli's"
  stop_window "after the install"
  xdotool windowclose "$cover" 2>/dev/null || true
fi
echo "qt-gui-test: painting while working done ($((SECONDS - started)) s)"

# --- Closed by the window manager while a box is up ------------------------------
# close_while_up TITLE KEY WHAT: the close leaves TITLE and the window up;
# KEY answers it, Return every error box after it; then the program ends.
close_while_up() {
  local box
  box=$(find_window "$1" 60)
  [ -n "$box" ] || { fail "$3: no '$1'"; kill "$app"; wait "$app" 2>/dev/null || true; return 0; }
  "$build/tests/x_close" "$window"
  sleep 0.5
  showing "$1" || fail "$3: '$1' was closed by the program"
  kill -0 "$app" 2>/dev/null || fail "$3: the program ended under '$1'"
  xdotool windowactivate --sync "$box" key "$2"
  while box=$(find_window "$error_title" 2) && [ -n "$box" ]; do
    xdotool windowactivate --sync "$box" key Return
    sleep 0.3
  done
  ended_within 10 || { fail "$3: the program did not end once the boxes were answered"; kill "$app"; }
  wait "$app" 2>/dev/null || true
}

if start_window "$original"; then
  xdotool key space
  close_while_up "$confirmation" Escape "a close during the confirmation"
  cmp -s "$original" "$database" || fail "a close during the confirmation changed the database"
fi
if start_window "$original"; then
  xdotool key space
  answer "$confirmation" Return
  close_while_up "$success" Return "a close during the success box"
  cmp -s "$work/expected.mdb" "$database" || fail "a close during the success box: not installed"
fi
if start_window "$work/broken.mdb"; then
  xdotool key space
  answer "$confirmation" Return
  close_while_up "$error_title" Return "a close during an error box"
fi
if start_window "$original"; then
  xdotool key Tab Tab space  # to the browse button
  close_while_up "$browse_title" Escape "a close during the open-file dialog"
fi
if start_window "$long"; then
  xdotool key space
  answer "$confirmation" Return
  sleep 0.3
  "$build/tests/x_close" "$window"
  sleep 0.3
  showing "$success" && fail "the install took less than 0.6 s: make LONG_PANELS larger"
  showing "$title" || fail "a close during the install removed the window"
  close_while_up "$success" Return "a close during the install"
  cmp -s "$work/long-expected.mdb" "$database" || fail "a close during the install: not installed"
  checked "$database" "a close during the install"
fi

echo "qt-gui-test: $failures failures ($((SECONDS - started)) s)"
[ "$failures" -eq 0 ]
