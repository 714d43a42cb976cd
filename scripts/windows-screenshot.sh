#!/usr/bin/env bash
# Takes the README's pictures of the Windows window and of its confirmation
# box: the 64-bit add-dhl-docs.exe (scripts/build-windows) runs under Wine on
# a demo database at C:\Parcelon\Parcelon.mdb in a throw-away prefix, on a
# virtual display at 96 dots per inch, with the title bars that Wine draws
# itself; the box is declined afterwards. Writes docs/windows-window.png and
# docs/windows-confirmation.png.
#   scripts/windows-screenshot.sh [OUTDIR]      default: build-windows
# DPI=N takes them at N dots per inch (the prefix's LogPixels) and SHOTS=DIR
# writes them to DIR instead of docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/wine.sh
out=$(realpath -m "${1:-build-windows}")
ensure_packages xvfb xdotool imagemagick fonts-wine
[ -f "$out/x64/add-dhl-docs.exe" ] || scripts/build-windows "$out"
[ -x build/tools/jet4 ] || scripts/build.sh

work=$(mktemp -d /tmp/add-dhl-docs-shots.XXXXXX)
trap 'end_wine_session "$work"' EXIT

build_test_program x64 window_probe "$work/probe.exe"
new_wine_prefix "$work/wine"
# Wine draws the windows' frames and title bars as Windows does.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"  # the title bar's buttons
dpi=${DPI:-96}
shots=${SHOTS:-docs}
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
wineserver -w
mkdir -p "$WINEPREFIX/drive_c/Parcelon"
build/tools/jet4 create-demo "$WINEPREFIX/drive_c/Parcelon/Parcelon.mdb" >/dev/null
virtual_display "$work" -dpi "$dpi"

wine "$out/x64/add-dhl-docs.exe" >"$work/app.log" 2>&1 &

# shoot TITLE FILE: waits for the window of that title and takes it with its frame.
shoot() {
  wine "$work/probe.exe" wait "$1" 30 >/dev/null || { echo "windows-screenshot: no window \"$1\"" >&2; exit 1; }
  sleep 1  # let it draw itself
  import -window "$(xdotool search --name "^$1\$" | head -1)" "$2"
}

mkdir -p "$shots"
shoot "Add DHL International Docs Service" "$shots/windows-window.png"
xdotool windowfocus --sync "$(xdotool search --name "^Add DHL International Docs Service\$" | head -1)"
xdotool key space    # the install button has the focus
shoot "New DHL Service is Available!" "$shots/windows-confirmation.png"
xdotool key Escape   # declined: nothing is written
wine "$work/probe.exe" close >/dev/null
echo "Wrote $shots/windows-window.png and $shots/windows-confirmation.png ($dpi dots per inch)"
