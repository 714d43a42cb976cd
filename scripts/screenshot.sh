#!/usr/bin/env bash
# Takes the README's pictures of the real window and of its confirmation box:
# the window program runs on a demo database under Xvfb with a small window
# manager (for the title bars), is photographed, asked to install, and the
# box is photographed before it is declined. Writes docs/window.png and
# docs/confirmation.png. Installs the few Debian packages it needs.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in Xvfb xauth xdotool import openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "screenshot: $tool is missing; installing the tools for pictures"
    [ "$(id -u)" -eq 0 ] && sudo="" || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends \
      xvfb xauth xdotool imagemagick openbox fonts-dejavu-core
    break
  fi
done

# BUILD_DIR: another build tree to take the programs from (default build/).
build=${BUILD_DIR:-build}
if [ ! -x "$build/app/add-dhl-docs" ] || [ ! -x "$build/tools/jet4" ]; then
  [ "$build" = build ] || { echo "screenshot: the programs are missing from $build" >&2; exit 1; }
  scripts/build.sh
fi

source scripts/lib/work_dir.sh
start_work_dir parcelon-screenshot

prefix="$work/prefix"
mkdir -p "$prefix/drive_c/Parcelon" "$prefix/dosdevices"
ln -s ../drive_c "$prefix/dosdevices/c:"
"$build/tools/jet4" create-demo "$prefix/drive_c/Parcelon/Parcelon.mdb" >/dev/null

start_display screenshot

WINEPREFIX="$prefix" QT_QPA_PLATFORM=xcb "$build/app/add-dhl-docs" >"$work/app.log" 2>&1 &
pids+=($!)

# shoot TITLE FILE: waits for the window of that title, brings it to the
# front and takes it with its frame.
shoot() {
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
  [ -n "$window" ] || { echo "screenshot: no window \"$1\" appeared" >&2; cat "$work/app.log" >&2; exit 1; }
  xdotool windowactivate --sync "$window"
  sleep 0.5  # let it draw itself
  import -window "$window" -frame "$2"
}

mkdir -p docs
shoot "Add DHL International Docs Service" docs/window.png
xdotool key space    # the install button has the focus
shoot "New DHL Service is Available!" docs/confirmation.png
xdotool key Escape   # declined: nothing is written
echo "Wrote docs/window.png and docs/confirmation.png"
