# shellcheck shell=bash
# Sourced by the scripts that start programs in the background:
# start_work_dir NAME makes the throw-away folder $work; when the script ends,
# the programs whose ids were added to $pids are stopped and $work removed.
start_work_dir() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  pids=()
  trap end_work_dir EXIT
}

end_work_dir() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

# start_display NAME: a display of our own at 96 dots per inch, with a
# window manager, for the programs started after it (DISPLAY is exported).
start_display() {
  Xvfb -displayfd 3 -screen 0 640x360x24 -dpi 96 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "$1: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 1
}
