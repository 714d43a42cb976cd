#!/usr/bin/env bash
# Opens the window on a demo Parcelon database at C:\Parcelon\Parcelon.mdb,
# inside a throw-away Wine-style prefix that is removed afterwards, so that
# the install button is ready at once. Without a display it says so and runs
# the console front end on the same database instead.
set -euo pipefail
cd "$(dirname "$0")/.."

# BUILD_DIR: another build tree to take the programs from (default build/).
build=${BUILD_DIR:-build}
for program in app/add-dhl-docs tools/jet4 tools/add-dhl-docs-cli; do
  if [ ! -x "$build/$program" ]; then
    [ "$build" = build ] || { echo "demo: $build/$program is missing" >&2; exit 1; }
    scripts/build.sh
    break
  fi
done

prefix=$(mktemp -d "${TMPDIR:-/tmp}/parcelon-demo.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
mkdir -p "$prefix/drive_c/Parcelon" "$prefix/dosdevices"
ln -s ../drive_c "$prefix/dosdevices/c:"
"$build/tools/jet4" create-demo "$prefix/drive_c/Parcelon/Parcelon.mdb"
export WINEPREFIX="$prefix"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Opening the window on the demo database C:\\Parcelon\\Parcelon.mdb (in $prefix)."
  "$build/app/add-dhl-docs"
else
  echo "No display here (DISPLAY and WAYLAND_DISPLAY are unset), so no window:"
  echo "running the console front end on the demo database C:\\Parcelon\\Parcelon.mdb instead."
  answer=()
  [ -t 0 ] || answer=(--yes)  # nobody to ask
  "$build/tools/add-dhl-docs-cli" "${answer[@]}" 'C:\Parcelon\Parcelon.mdb'
fi
