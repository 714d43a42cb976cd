# shellcheck shell=bash
# Sourced by the scripts that run the Windows programs under Wine.

# new_wine_prefix DIR: a throw-away 64-bit prefix in DIR (it runs the 32-bit
# programs too), made without a display and without the installers of Mono
# and Gecko, whose dialogs would stop it. Exports WINEPREFIX.
new_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  env -u DISPLAY -u WAYLAND_DISPLAY wineboot --init >/dev/null 2>&1
  wineserver -w
}

# virtual_display DIR [XVFB_OPTION...]: starts Xvfb on a free display, its
# log in DIR, exports DISPLAY and sets display_pid. Returns 1 when it does
# not start.
virtual_display() {
  local dir=$1
  shift
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "$@" 3>"$dir/display" 2>"$dir/xvfb.log" &
  display_pid=$!
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
  if [ ! -s "$dir/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$(cat "$dir/display")"
}

# build_test_program ARCH NAME FILE [OPTION...]: one of the tests' Windows
# programs (tests/win32/NAME.cpp) for x64 or x86, the OPTIONs added (a layer
# of the Windows build and what it needs, for one that uses the engine).
build_test_program() {
  local triple
  triple=$([ "$1" = x64 ] && echo x86_64 || echo i686)-w64-mingw32
  "$triple-g++-posix" -std=c++20 -O1 -static -Wall -Wextra -DUNICODE -D_UNICODE -I. "tests/win32/$2.cpp" -o "$3" \
    "${@:4}" -lcomctl32
}

# end_wine_session DIR: stops the display and the prefix's Wine that were
# started for DIR (the prefix being DIR/wine), and removes DIR.
display_pid=""
end_wine_session() {
  [ "${WINEPREFIX:-}" != "$1/wine" ] || wineserver -k 2>/dev/null || true
  [ -z "$display_pid" ] || kill "$display_pid" 2>/dev/null || true
  rm -rf "$1"
}
