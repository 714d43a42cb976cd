# shellcheck shell=bash
# Sourced by the tests that drive a window on a virtual display
# (scripts/qt-gui-test.sh, scripts/windows-gui-test.sh).

# The titles of the window, its boxes and its open-file dialog.
title="Add DHL International Docs Service"
confirmation="New DHL Service is Available!"
success="Add Service"
error_title="Process has failed !"
browse_title="Locate Parcelon.mdb"

# long_install_database BUILD: prints the path of a database whose install
# lasts seconds (LONG_PANELS panels, 200,000 unless set), made by BUILD's
# make_parcelon once per build of it, beside the tests' other generated
# databases.
long_install_database() {
  local panels=${LONG_PANELS:-200000}
  local file=$1/tests/generated/long-install-$panels.mdb
  if [ ! "$file" -nt "$1/bench/make_parcelon" ]; then
    mkdir -p "$(dirname "$file")"
    "$1/bench/make_parcelon" "$file.partial" --panels "$panels" --master 100 >/dev/null
    mv "$file.partial" "$file"
  fi
  echo "$file"
}

# ended_within SECONDS: the window's process ($app) ends within that time.
ended_within() {
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$app" 2>/dev/null || { wait "$app" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  return 1
}
