#!/usr/bin/env bash
# Drives the Windows window (scripts/build-windows), 64-bit and 32-bit, under
# Wine on a virtual display: xdotool types and clicks, and a small Windows
# program of the tests (tests/win32/window_probe.cpp) reads the window's
# state from beside it.
#   scripts/windows-gui-test.sh [OUTDIR]      default: build-windows
# For each architecture: the title, the client size and the start state with
# the default database absent and present; the tab order; Enter, then Escape,
# each on its own in every focus state, opening nothing and moving no focus
# (no button taking the default style that Tab gives it under Wine),
# and Space clicking the focused button; the install button following the
# path key by key; the browse dialog's title and filter, a pick and a cancel;
# a declined confirmation, which leaves the file as it was; an install, whose
# boxes and status texts come in order and whose file equals the Linux
# program's install of the same file byte for byte. A close request from
# outside (WM_CLOSE posted, as End task and taskkill send it, and sent) while
# each box is up and during a long install (a generated database of
# LONG_PANELS panels, 200,000 unless set: seconds under Wine): the box stays
# until answered, the program then ends, the file unchanged or completely
# installed, and `jet4 check` OK. Then the client size at 144 and 192 dots
# per inch (the prefix's LogPixels). Exits 0 when all hold, 1 otherwise, 77
# when Wine, Xvfb, xdotool, the programs or the fixtures are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/wine.sh
source scripts/lib/window_tests.sh
out=$(realpath -m "${1:-build-windows}")
linux=$(realpath -m "${LINUX_TOOLS:-build/tools}")
fixtures=$(realpath -m ../shared/fixtures)

skip() { echo "windows-gui-test: skipped: $*"; exit 77; }
for tool in wine wineboot Xvfb xdotool x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f "$out/x64/add-dhl-docs.exe" ] && [ -f "$out/x86/add-dhl-docs.exe" ] || skip "no Windows window in $out (scripts/build-windows)"
[ -f "$fixtures/parcelon/Parcelon.mdb" ] || skip "no fixtures in ../shared"
[ -x "$linux/add-dhl-docs-cli" ] && [ -x "$linux/jet4" ] || skip "no Linux add-dhl-docs-cli and jet4 in $linux (scripts/build.sh)"
[ -x "$linux/../bench/make_parcelon" ] || skip "no Linux make_parcelon in $(realpath -m "$linux/../bench") (scripts/build.sh)"

work=$(mktemp -d /tmp/add-dhl-docs-gui.XXXXXX)
export LC_ALL=C.UTF-8
trap 'end_wine_session "$work"' EXIT
started=$SECONDS

for arch in x64 x86; do build_test_program $arch window_probe "$work/probe-$arch.exe"; done
new_wine_prefix "$work/wine"
virtual_display "$work"
echo "windows-gui-test: Wine prefix and display ready in $((SECONDS - started)) s"

failures=0
fail() { echo "windows-gui-test: FAIL: $arch: $*" >&2; failures=$((failures + 1)); }

probe() { wine "$work/probe-$arch.exe" "$@"; }
# value KEY: one value of the main window's state; expect KEY VALUE WHAT.
value() { probe main | sed -n "s/^$1=//p" | tr -d '\r'; }
expect() {
  local got
  got=$(value "$1")
  [ "$got" = "$2" ] || fail "$3: $1 is '$got', not '$2'"
}
# box_has TITLE LINE WHAT: the box or dialog of that title shows LINE.
box_has() { probe box "$1" | tr -d '\r' | grep -qxF -- "$2" || fail "$3: '$1' does not show '$2'"; }
click() { xdotool mousemove ${1/,/ } click 1; }

start_window() {
  wine "$out/$arch/add-dhl-docs.exe" >"$work/app.log" 2>&1 &
  app=$!
  probe wait "$title" 30 >/dev/null || { fail "no window '$title' appeared"; return 1; }
  xdotool windowfocus --sync "$(xdotool search --name "^$title\$" | head -1)"
}
# close_while_up TITLE HOW KEY WHAT: a close request (HOW: close posted,
# close-sent, or none when made already) leaves the box TITLE and the window
# up; KEY answers the box, and every box after it is answered with Return;
# then the program ends.
close_while_up() {
  [ "$2" = none ] || probe "$2" >/dev/null || fail "$4: the request failed"
  sleep 0.5
  probe wait "$1" 0 >/dev/null || fail "$4: '$1' was closed by the program"
  probe main >/dev/null || fail "$4: the window under '$1' was removed"
  xdotool key "$3"
  local boxes=0
  while [ $boxes -lt 5 ] && probe wait "$error_title" 2 >/dev/null; do
    xdotool key Return
    probe gone "$error_title" 10 >/dev/null || fail "$4: an error box did not close on Enter"
    boxes=$((boxes + 1))
  done
  if ended_within 10; then
    app=""
  else
    fail "$4: the program did not end once the boxes were answered"
  fi
}
# keys_do_nothing FOCUS...: from each focus state in turn (the next reached
# by Tab; the focus stays on the last), Enter and then Escape, each on its
# own, open no box and move no focus, and no button is drawn as the default.
keys_do_nothing() {
  local focus key
  for focus in "$@"; do
    [ "$focus" = "$1" ] || xdotool key Tab
    expect focus "$focus" "before Enter and Escape"
    expect install_default 0 "with the focus on $focus (the window has no default button)"
    expect browse_default 0 "with the focus on $focus (the window has no default button)"
    for key in Return Escape; do
      xdotool key $key
      probe wait "$confirmation" 1 >/dev/null && fail "$key with the focus on $focus opened the confirmation"
      probe wait "$browse_title" 0 >/dev/null && fail "$key with the focus on $focus opened the browse dialog"
      expect focus "$focus" "after $key with the focus on $focus"
    done
  done
}
checked() {
  "$linux/jet4" check "$1" >"$work/check.log" 2>&1 || { fail "$2: jet4 check fails"; cat "$work/check.log" >&2; }
}
stop_window() {
  [ -n "$app" ] || return 0
  probe close >/dev/null || true
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && { fail "the window did not close"; kill "$app"; }
  wait "$app" 2>/dev/null || true
}

drive_c=$WINEPREFIX/drive_c
original=$fixtures/parcelon/Parcelon.mdb
cp "$original" "$work/expected.mdb"
"$linux/add-dhl-docs-cli" --yes "$work/expected.mdb" >/dev/null 2>&1
long=$(long_install_database "$(realpath -m "$linux/..")")
cp "$long" "$work/long-expected.mdb"
"$linux/add-dhl-docs-cli" --yes "$work/long-expected.mdb" >/dev/null 2>&1
echo "windows-gui-test: long database ready in $((SECONDS - started)) s"

for arch in x64 x86; do
  rm -rf "$drive_c/Parcelon" "$drive_c/db"
  mkdir -p "$drive_c/db/Parcelon.md"
  cp "$original" "$drive_c/db/Parcelon.mdb"
  cp "$original" "$drive_c/db/.hidden.mdb"  # Wine calls dot files hidden
  head -c 8192 /dev/zero >"$drive_c/db/Broken.mdb"  # no database

  # --- No default database ---------------------------------------------------
  start_window || continue
  expect title "$title" "at start"
  expect client 393x122 "at 96 dots per inch"
  expect path "" "without C:\\Parcelon\\Parcelon.mdb"
  expect install disabled "without the default database"
  expect install_caption "Add DHL Intl Docs to Parcelon" "at start"
  expect frame "Parcelon database location:" "at start"
  expect focus path "with the install button disabled"
  expect panels 2 "at start"
  expect panel1 "Status:" "at start"
  expect panel2 "" "at start"
  keys_do_nothing path browse
  xdotool key Tab
  expect focus path "after a Tab from the browse button with the install button disabled"

  # --- Key by key: enabled at the last letter of the name, and no further ---
  typed='C:\db\Parcelon.mdb'
  for ((i = 1; i <= ${#typed}; i++)); do
    xdotool type --delay 0 -- "${typed:i-1:1}"
    want=disabled
    [ $i -eq ${#typed} ] && want=enabled
    expect install $want "after typing '${typed:0:i}'"
  done
  xdotool type --delay 0 x
  expect install disabled "after typing '${typed}x'"
  xdotool key BackSpace
  expect install enabled "after a backspace"
  for path in 'C:\db\Parcelon.md' 'C:\db\.hidden.mdb' 'C:\db\Absent.mdb'; do
    probe set-path "$path"
    expect install disabled "with the path '$path' (a folder, a hidden file, no file)"
  done

  # --- The browse dialog -------------------------------------------------------
  probe set-path "$typed"
  at_browse=$(value browse_at)
  click "$at_browse"
  probe wait "$browse_title" 20 >/dev/null || fail "no dialog '$browse_title'"
  box_has "$browse_title" "filter=Parcelon Database (Parcelon.mdb)" "the browse dialog"
  box_has "$browse_title" "owner=main" "the browse dialog"
  xdotool key Escape
  probe gone "$browse_title" 10 >/dev/null || fail "the browse dialog did not close on Escape"
  expect path "" "after a cancel before any pick"
  expect install disabled "after a cancel before any pick"
  click "$at_browse"
  probe wait "$browse_title" 20 >/dev/null || fail "no dialog '$browse_title'"
  xdotool type --delay 0 -- "$typed"
  xdotool key Return
  probe gone "$browse_title" 10 >/dev/null || fail "the browse dialog did not close on a pick"
  expect path "$typed" "after a pick"
  expect install enabled "after a pick"
  probe set-path 'C:\db\Absent.mdb'
  click "$at_browse"
  probe wait "$browse_title" 20 >/dev/null || fail "no dialog '$browse_title'"
  xdotool key Escape
  probe gone "$browse_title" 10 >/dev/null || fail "the browse dialog did not close on Escape"
  expect path "$typed" "after a cancel that follows a pick"

  # --- Install: declined, then confirmed ---------------------------------------
  at_install=$(value install_at)
  click "$at_install"
  probe wait "$confirmation" 20 >/dev/null || fail "no confirmation box"
  box_has "$confirmation" "text=Would you like to add DHL International Documents 'DHL-INT-DOC' service to your Parcelon ?" \
    "the confirmation"
  box_has "$confirmation" "button=Cancel" "the confirmation"
  box_has "$confirmation" "main_enabled=0" "the confirmation (modal to the window)"
  xdotool key Escape
  probe gone "$confirmation" 10 >/dev/null || fail "the confirmation did not close on Escape"
  expect panel2 "Failed to add 'DHL International Documents' service..." "after a declined confirmation"
  cmp -s "$original" "$drive_c/db/Parcelon.mdb" || fail "a declined confirmation changed the database"

  click "$at_install"
  probe wait "$confirmation" 20 >/dev/null || fail "no confirmation box"
  xdotool key Return
  probe wait "Add Service" 60 >/dev/null || fail "no success box"
  box_has "Add Service" "text='DHL International Documents' service was added successfully !" "the success box"
  [ "$(value panel2)" != "Finished successfully !" ] || fail "the status text came before the success box closed"
  xdotool key Return
  probe gone "Add Service" 10 >/dev/null || fail "the success box did not close"
  expect panel2 "Finished successfully !" "after the success box"
  expect panel1 "Status:" "after the install"
  cmp -s "$work/expected.mdb" "$drive_c/db/Parcelon.mdb" ||
    fail "the window's install differs from the Linux add-dhl-docs-cli's"
  stop_window

  # --- The default database present -------------------------------------------
  mkdir -p "$drive_c/Parcelon"
  cp "$original" "$drive_c/Parcelon/Parcelon.mdb"
  start_window || continue
  expect path 'C:\Parcelon\Parcelon.mdb' "with the default database"
  expect install enabled "with the default database"
  expect focus install "with the default database"
  for next in path browse install; do
    xdotool key Tab
    expect focus $next "after a Tab"
  done
  xdotool key shift+Tab
  expect focus browse "after a Shift+Tab"
  xdotool key shift+Tab shift+Tab
  keys_do_nothing install path browse
  # Space clicks the focused button.
  xdotool key Tab
  expect focus install "after a Tab from the browse button"
  xdotool key space
  probe wait "$confirmation" 20 >/dev/null || fail "Space on the install button opened no confirmation"
  xdotool key Escape
  probe gone "$confirmation" 10 >/dev/null || fail "the confirmation did not close on Escape"
  sleep 0.5  # the window is active again
  expect focus install "after the confirmation that Space opened"
  xdotool key shift+Tab
  expect focus browse "after a Shift+Tab from the install button"
  xdotool key space
  probe wait "$browse_title" 20 >/dev/null || fail "Space on the browse button opened no dialog"
  xdotool key Escape
  probe gone "$browse_title" 10 >/dev/null || fail "the browse dialog did not close on Escape"
  stop_window

  # --- Closed from outside while each box is up ---------------------------------
  for how in close close-sent; do
    start_window || continue
    click "$(value install_at)"
    probe wait "$confirmation" 20 >/dev/null || fail "no confirmation box"
    close_while_up "$confirmation" $how Escape "a $how during the confirmation"
    cmp -s "$original" "$drive_c/Parcelon/Parcelon.mdb" || fail "a $how during the confirmation changed the database"
    stop_window

    start_window || continue
    click "$(value install_at)"
    probe wait "$confirmation" 20 >/dev/null || fail "no confirmation box"
    xdotool key Return
    probe wait "Add Service" 60 >/dev/null || fail "no success box"
    close_while_up "Add Service" $how Return "a $how during the success box"
    cmp -s "$work/expected.mdb" "$drive_c/Parcelon/Parcelon.mdb" || fail "a $how during the success box: not installed"
    checked "$drive_c/Parcelon/Parcelon.mdb" "a $how during the success box"
    cp "$original" "$drive_c/Parcelon/Parcelon.mdb"
    stop_window

    start_window || continue
    probe set-path 'C:\db\Broken.mdb'
    click "$(value install_at)"
    probe wait "$confirmation" 20 >/dev/null || fail "no confirmation box"
    xdotool key Return
    probe wait "$error_title" 60 >/dev/null || fail "no error box for a file that is no database"
    close_while_up "$error_title" $how Return "a $how during the first error box"
    stop_window

    start_window || continue
    click "$(value browse_at)"
    probe wait "$browse_title" 20 >/dev/null || fail "no dialog '$browse_title'"
    close_while_up "$browse_title" $how Escape "a $how during the browse dialog"
    stop_window

    # During the work: the install runs to its end, its success box is answered.
    cp "$long" "$drive_c/Parcelon/Parcelon.mdb"
    start_window || continue
    click "$(value install_at)"
    probe wait "$confirmation" 20 >/dev/null || fail "no confirmation box"
    xdotool key Return
    confirmed=$(date +%s.%N)
    probe gone "$confirmation" 10 >/dev/null || fail "the confirmation did not close on Enter"
    probe $how >/dev/null &
    closer=$!
    sleep 0.5
    probe wait "Add Service" 0 >/dev/null && fail "a $how during the install: the install took less than half a second"
    probe main >/dev/null || fail "a $how during the install removed the window"
    probe wait "Add Service" 120 >/dev/null || fail "a $how during the install: no success box"
    echo "windows-gui-test: $arch: the long install took $(echo "$(date +%s.%N) - $confirmed" | bc) s"
    wait $closer || fail "the $how request during the install failed"
    close_while_up "Add Service" none Return "a $how during the install"
    cmp -s "$work/long-expected.mdb" "$drive_c/Parcelon/Parcelon.mdb" || fail "a $how during the install: not installed"
    checked "$drive_c/Parcelon/Parcelon.mdb" "a $how during the install"
    cp "$original" "$drive_c/Parcelon/Parcelon.mdb"
    stop_window
  done
  echo "windows-gui-test: $arch: the window at 96 dots per inch done ($((SECONDS - started)) s)"
done

# --- Other densities: the same twips, more pixels ------------------------------
for dpi in 144 192; do
  wineserver -w
  env -u DISPLAY wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
  wineserver -k
  wineserver -w
  for arch in x64 x86; do
    start_window || continue
    # The client area's twips at this density, to the nearest pixel.
    expect client "$(((5895 * dpi + 720) / 1440))x$(((1830 * dpi + 720) / 1440))" "at $dpi dots per inch"
    stop_window
  done
done

echo "windows-gui-test: $failures failure(s), $((SECONDS - started)) s"
[ "$failures" -eq 0 ]
