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
