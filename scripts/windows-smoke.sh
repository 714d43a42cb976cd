#!/usr/bin/env bash
# Runs the Windows programs (scripts/build-windows), 64-bit and 32-bit, under
# Wine on copies of the fixtures and holds them to the Linux programs of the
# release build:
#   scripts/windows-smoke.sh [OUTDIR]      default: build-windows
# - `jet4 check` of every fixture and `jet4 export` of each of their tables:
#   the same output and exit status;
# - `add-dhl-docs-cli --yes` on Parcelon.mdb: the same output and the same
#   file, byte for byte, which mdb-export and the Linux jet4 then confirm;
# - the same through files and folders whose names have accents, Greek and
#   Chinese letters and blanks, and under a path longer than 260 characters;
# - the file layer's path forms (tests/win32/path_forms.cpp): relative, '..',
#   '/', drive, share and long paths in their \\?\ forms, a file made,
#   renamed and removed under a long path, and the final path of a file
#   opened through another letter case and its 8.3 name;
# - an install cut off through the database's name in capitals: its journal
#   under the file's own name, read around through the 8.3 name, undone
#   through the plain name, with the result of an uninterrupted install;
# - an install of the Windows program killed part way, its journal read
#   through by the Linux jet4 and rolled back by the Linux install, and the
#   reverse, the Linux install killed at its middle write (a preload,
#   ../shared/tools/crash-at-write.c): the result of an uninterrupted install;
# - beside another program's lock: both refuse alike and change nothing;
# - beside the shipping product's engine (a Windows program of the tests,
#   tests/win32/jet_lock_holder.cpp): while it holds a user lock beyond the
#   file's end, the Windows and the Linux programs refuse; while it has the
#   file open without sharing, the Windows programs refuse; while ours hold
#   the file, its user lock is refused;
# - `jet4 create-demo`: the same tables, the creation times apart;
# - the engine's file layer (tests/win32/file_runs.cpp): runs of parts written
#   and read back cut otherwise, across the size of one call.
# Wine runs in a throw-away prefix without a display. Exits 0 when all agree,
# 1 on any difference, 77 when Wine, the Windows programs (and the compiler
# to build them) or the fixtures and tools of ../shared are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-windows}")
linux=$(realpath -m "${LINUX_TOOLS:-build/tools}")  # jet4 and add-dhl-docs-cli of scripts/build.sh
fixtures=$(realpath -m ../shared/fixtures)
crash_shim=$(realpath -m ../shared/tools/crash-at-write.c)  # a preload that kills the program at its N-th write

skip() { echo "windows-smoke: skipped: $*"; exit 77; }
if ! command -v wine >/dev/null || ! command -v wineboot >/dev/null; then skip "Wine is not installed"; fi
if [ ! -f "$out/x64/jet4.exe" ] || [ ! -f "$out/x86/add-dhl-docs-cli.exe" ] || [ ! -f "$out/build-x86/libjet.a" ]; then
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || skip "no Windows programs in $out and no MinGW-w64 to build them"
  echo "windows-smoke: no Windows programs in $out: run scripts/build-windows $out first" >&2
  exit 1
fi
if [ ! -f "$fixtures/parcelon/Parcelon.mdb" ] || [ ! -f "$crash_shim" ]; then skip "no fixtures and tools in ../shared"; fi
if [ ! -x "$linux/jet4" ] || [ ! -x "$linux/add-dhl-docs-cli" ]; then
  if [ -n "${LINUX_TOOLS:-}" ]; then
    echo "windows-smoke: no jet4 and add-dhl-docs-cli in $linux" >&2
    exit 1
  fi
  scripts/build.sh
fi

work=$(mktemp -d /tmp/add-dhl-docs-smoke.XXXXXX)
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY  # console programs need no window; nothing waits for one
holder=""
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
started=$SECONDS
source scripts/lib/wine.sh
# The file layer's path forms, as unit cases of the Windows build (tests/win32/path_forms.cpp).
path_sources=(jet/os/long_path.cpp jet/os/system_file_win32.cpp jet/os/file_error.cpp jet/os/system_message_win32.cpp
              jet/os/drive_path.cpp jet/base/error.cpp)
for arch in x64 x86; do
  build_test_program $arch jet_lock_holder "$work/holder-$arch.exe"
  build_test_program $arch path_forms "$work/path-forms-$arch.exe" "${path_sources[@]}" -lntdll
  # -flto as the release build's libraries were made: the 32-bit linker mixes them with no other objects.
  build_test_program $arch file_runs "$work/file-runs-$arch.exe" -flto "$out/build-$arch/libjet.a" -lntdll
done
wineboot --init >/dev/null 2>&1
wineserver -w
echo "windows-smoke: Wine prefix ready in $((SECONDS - started)) s"
# A database large enough that an install holds it for a while.
"${MAKE_PARCELON:-$(dirname "$linux")/bench/make_parcelon}" "$work/large.mdb" --panels 20000 --master 100 >/dev/null
cp "$work/large.mdb" "$work/large-installed.mdb"
cc -shared -fPIC -o "$work/crash-at-write.so" "$crash_shim" -ldl
CRASH_COUNT=$work/writes LD_PRELOAD=$work/crash-at-write.so "$linux/add-dhl-docs-cli" --yes "$work/large-installed.mdb" \
  >/dev/null
linux_writes=$(cat "$work/writes")  # of the uninterrupted Linux install

failures=0
fail() { echo "windows-smoke: FAIL: $*" >&2; failures=$((failures + 1)); }

# both NAME LINUX_DIR WINDOWS_DIR LINUX_ARGS -- WINDOWS_ARGS: runs the Linux
# program and the Windows one, each in its folder, and compares output,
# errors and exit status (Windows ends its lines with CR LF).
both() {
  local name=$1 ldir=$2 wdir=$3 l=() w=()
  shift 3
  while [ "$1" != "--" ]; do l+=("$1"); shift; done
  shift
  w=("$@")
  local rl=0 rw=0
  (cd "$ldir" && "$linux/$name" "${l[@]}") >"$work/l.out" 2>"$work/l.err" || rl=$?
  (cd "$wdir" && wine "$exes/$name.exe" "${w[@]}") >"$work/w.out" 2>"$work/w.err" || rw=$?
  sed -i 's/\r$//' "$work/w.out" "$work/w.err"
  if [ "$rl" != "$rw" ] || ! cmp -s "$work/l.out" "$work/w.out" || ! cmp -s "$work/l.err" "$work/w.err"; then
    fail "$arch $name ${l[*]}: Linux and Windows differ (exit $rl and $rw)"
    diff "$work/l.out" "$work/w.out" | head -5 >&2 || true
    diff "$work/l.err" "$work/w.err" | head -5 >&2 || true
    return 1
  fi
}

# The same arguments in the same folder on both systems.
same() { local name=$1 dir=$2; shift 2; both "$name" "$dir" "$dir" "$@" -- "$@"; }

for arch in x64 x86; do
exes=$out/$arch
echo "windows-smoke: $arch"
(cd "$work" && rm -rf read install "Dossier partagé à Noël" "Κοινός φάκελος 顧客" demo lock hashes long)

# --- Paths: relative, '..', '/', drive, share and long, in their \\?\ forms ---
if wine "$work/path-forms-$arch.exe" >"$work/w.out" 2>"$work/w.err"; then
  echo "windows-smoke: $arch: the path forms in their \\\\?\\ forms, a file under a long path, other spellings"
else
  fail "$arch: the path forms"
  cat "$work/w.err" >&2
fi

# --- Reading: every fixture checked, every table exported ------------------
mkdir -p "$work/read"
cp "$fixtures"/parcelon/*.mdb "$fixtures"/access/*.mdb "$fixtures"/access/*.accdb "$work/read/"
checked=0
for f in "$work"/read/*; do
  same jet4 "$work/read" check "$(basename "$f")" || true
  checked=$((checked + 1))
done
exported=0
for f in "$work"/read/*; do
  while IFS= read -r table; do
    same jet4 "$work/read" export "$(basename "$f")" "$table" || true
    exported=$((exported + 1))
  done < <("$linux/jet4" tables "$f" 2>/dev/null)
done
echo "windows-smoke: jet4 check on $checked fixtures, jet4 export of $exported tables"

# --- Writing: the installation, in plain folders and in ones with accents ---
original=$fixtures/parcelon/Parcelon.mdb
export_table() { mdb-export -Q -d '|' "$1" "$2"; }

# confirm FILE: the installation is in FILE, as the independent reader sees it.
confirm() {
  local file=$1 n
  [ "$(export_table "$file" Master | awk -F'|' '$1 == "DHL-INT-DOC"' | wc -l)" -eq 1 ] ||
    fail "$file: Master does not hold one DHL-INT-DOC row"
  [ "$("$linux/jet4" export "$file" Master | grep -c '^DHL-INT-DOC,')" -eq 1 ] ||
    fail "$file: jet4 does not find one DHL-INT-DOC row in Master"
  # The changed panels are the ones that now offer the service, beside the template.
  { diff <(export_table "$original" Panel) <(export_table "$file" Panel) || true; } | sed -n 's/^> //p' >"$work/changed"
  n=$(wc -l <"$work/changed")
  [ "$n" -gt 0 ] || fail "$file: no panel changed"
  awk -F'|' '{ doc = 0; tpl = 0; for (i = 4; i <= 10; i++) { doc += $i == "DHL-INT-DOC"; tpl += $i == "DHL-INT" }
               if (doc != 1 || tpl == 0) bad++ } END { exit bad > 0 }' "$work/changed" ||
    fail "$file: a changed panel does not hold DHL-INT-DOC once, beside DHL-INT"
  for t in Settings Shipment; do
    cmp -s <(export_table "$original" "$t") <(export_table "$file" "$t") || fail "$file: table $t changed"
  done
  "$linux/jet4" check "$file" >/dev/null || fail "$file: jet4 check finds damage"
  echo "windows-smoke: $(basename "$file"): Master +1 row, $n panels changed, checked"
}

# without_path PATH: the lines of standard input, PATH at the start of one made "PATH".
without_path() {
  P=$1 awk '{ if (index($0, ENVIRON["P"]) == 1) $0 = "PATH" substr($0, length(ENVIRON["P"]) + 1); print }'
}

# install DIR NAME: the same installation by both systems, in DIR/linux/NAME
# and DIR/windows/NAME, the Windows one given its Windows path.
install() {
  local dir=$1 name=$2
  mkdir -p "$dir/linux" "$dir/windows"
  cp "$original" "$dir/linux/$name"
  cp "$original" "$dir/windows/$name"
  local winpath
  winpath=$(winepath -w "$dir/windows/$name" 2>/dev/null)
  rm -f "$work/l.out" "$work/w.out"
  (cd "$dir/linux" && "$linux/add-dhl-docs-cli" --yes "$dir/linux/$name") >"$work/l.out" 2>/dev/null ||
    fail "$dir: Linux add-dhl-docs-cli failed"
  (cd "$dir/windows" && wine "$exes/add-dhl-docs-cli.exe" --yes "$winpath") >"$work/w.out" 2>/dev/null ||
    fail "$winpath: Windows add-dhl-docs-cli failed"
  sed -i 's/\r$//' "$work/w.out"
  # The outcome line starts with the path as each was given it.
  cmp -s <(without_path "$dir/linux/$name" <"$work/l.out") <(without_path "$winpath" <"$work/w.out") ||
    fail "$name: the two installations said different things"
  local hl hw
  hl=$(sha256sum <"$dir/linux/$name" | cut -c1-64)
  hw=$(sha256sum <"$dir/windows/$name" | cut -c1-64)
  echo "windows-smoke: sha256 Linux   $hl  $dir/linux/$name"
  echo "windows-smoke: sha256 Windows $hw  $winpath"
  [ "$hl" = "$hw" ] || fail "$name: the Linux and the Windows results differ"
  confirm "$dir/windows/$name"
  # Again on the installed files: both answer alike and change nothing.
  both add-dhl-docs-cli "$dir/linux" "$dir/windows" --yes "$name" -- --yes "$name" || true
  [ "$(sha256sum <"$dir/linux/$name" | cut -c1-64)" = "$hl" ] || fail "$dir/linux/$name: a second run changed it"
  [ "$(sha256sum <"$dir/windows/$name" | cut -c1-64)" = "$hw" ] || fail "$winpath: a second run changed it"
  echo "$hw" >>"$work/hashes"
}

install "$work/install" Parcelon.mdb
install "$work/Dossier partagé à Noël" "Données clients été.mdb"
# Letters that no single Windows code page holds: only the wide file functions open it.
install "$work/Κοινός φάκελος 顧客" "Κατάλογος 顧客 €.mdb"
[ "$(sort -u "$work/hashes" | wc -l)" -eq 1 ] || fail "the file's name changed the result"
# A path longer than 260 characters, journal included: the file layer hands
# Windows its \\?\ form. (Wine starts no program in a folder that long, and
# winepath cuts such a path short: it is spelt here, and the programs run
# from a short folder.)
long_dir="$work/long/$(printf 'l%.0s' {1..90})/$(printf 'o%.0s' {1..90})/$(printf 'n%.0s' {1..90})"
mkdir -p "$long_dir"
cp "$original" "$long_dir/Parcelon.mdb"
long_path="Z:${long_dir//\//\\}\\Parcelon.mdb"
(cd "$work" && wine "$exes/add-dhl-docs-cli.exe" --yes "$long_path") >"$work/w.out" 2>"$work/w.err" ||
  fail "$arch: the install under a path of ${#long_path} characters failed: $(tr -d '\r' <"$work/w.err" | tail -1)"
[ "$(sha256sum <"$long_dir/Parcelon.mdb" | cut -c1-64)" = "$(head -1 "$work/hashes")" ] ||
  fail "$arch: the install under a path of ${#long_path} characters differs from the others"
[ ! -e "$long_dir/Parcelon.mdb-journal" ] || fail "$arch: the journal stayed beside the long path"
(cd "$work" && wine "$exes/jet4.exe" check "$long_path") >/dev/null 2>&1 || fail "$arch: jet4 check under the long path"
echo "windows-smoke: installed and checked under a path of ${#long_path} characters"

# --- A new database: jet4 create-demo ---------------------------------------
# The two files differ only in the creation times of the catalog rows (the
# DateCreate and DateUpdate columns of MSysObjects): a new database records
# when it was made.
demo="Démo été.mdb"
mkdir -p "$work/demo/linux" "$work/demo/windows"
both jet4 "$work/demo/linux" "$work/demo/windows" create-demo "$demo" -- create-demo "$demo" || true
both jet4 "$work/demo/linux" "$work/demo/windows" create-demo "$demo" -- create-demo "$demo" || true
grep -q "the file exists" "$work/w.out" "$work/w.err" || fail "jet4 create-demo did not refuse an existing file"
without_times() { "$linux/jet4" export "$1" "$2" | if [ "$2" = MSysObjects ]; then cut -d, -f5,6 --complement; else cat; fi; }
tables=0
while IFS= read -r table; do
  cmp -s <(without_times "$work/demo/linux/$demo" "$table") <(without_times "$work/demo/windows/$demo" "$table") ||
    fail "create-demo: table $table differs"
  tables=$((tables + 1))
done < <("$linux/jet4" tables --system "$work/demo/linux/$demo")
mdb-export "$work/demo/windows/$demo" Panel >/dev/null || fail "mdb-export cannot read the Windows demo database"
"$linux/jet4" check "$work/demo/windows/$demo" >/dev/null || fail "the Windows demo database does not check"
echo "windows-smoke: create-demo: $tables tables alike but for the creation times, $(cmp -l "$work/demo/linux/$demo" \
  "$work/demo/windows/$demo" | wc -l) bytes apart"

# --- The file layer: runs of parts through one call each ---------------------
if wine "$work/file-runs-$arch.exe" "$(winepath -w "$work/runs.bin")" >"$work/runs.out" 2>&1; then
  sed 's/\r$//; s/^file_runs: /windows-smoke: file layer: /' "$work/runs.out"
else
  fail "$arch: the file layer: $(tr -d '\r' <"$work/runs.out")"
fi
rm -f "$work/runs.bin"

# The accented names reach the programs and their messages intact.
accented="$work/Dossier partagé à Noël"
same jet4 "$accented/windows" check "Données clients été.mdb" || true
same jet4 "$accented" check "windows/Données absentes.mdb" || true
grep -q "'windows/Données absentes.mdb'" "$work/w.out" "$work/w.err" || fail "the Windows message does not name 'Données absentes.mdb'"

# --- Locks: another program holds the file -----------------------------------
# hold_lock read|write FILE: a process that holds a POSIX record lock on one
# byte of FILE, as Wine and Samba take them, until release_lock. (The struct
# flock is packed for x86-64 Linux.)
hold_lock() {
  rm -f "$work/locked"
  perl -MFcntl -e 'open(my $f, "+<", $ARGV[1]) or die "open: $!";
    fcntl($f, F_SETLK, pack("s s x4 q q l x4", $ARGV[0] eq "write" ? F_WRLCK : F_RDLCK, 0, 256, 1, 0)) or die "lock: $!";
    open(my $r, ">", $ARGV[2]) or die; close $r; sleep 600' "$1" "$2" "$work/locked" &
  holder=$!
  for _ in $(seq 50); do [ -e "$work/locked" ] && return 0; sleep 0.1; done
  fail "could not lock $2 for the test"
}
release_lock() { kill "$holder"; wait "$holder" 2>/dev/null || true; holder=""; }
# refused: the last run said, on both systems, that the file is in use.
refused() { grep -q "in use" "$work/l.out" "$work/l.err" || fail "$1 was not refused while the file was locked"; }

mkdir -p "$work/lock"
cp "$original" "$work/lock/Parcelon.mdb"
hold_lock write "$work/lock/Parcelon.mdb"
same jet4 "$work/lock" check Parcelon.mdb && refused "jet4 check"
same add-dhl-docs-cli "$work/lock" --yes Parcelon.mdb && refused "add-dhl-docs-cli"
release_lock
hold_lock read "$work/lock/Parcelon.mdb"
same jet4 "$work/lock" check Parcelon.mdb || true
grep -q '^OK ' "$work/w.out" || fail "jet4 check could not read beside another reader"
same add-dhl-docs-cli "$work/lock" --yes Parcelon.mdb && refused "add-dhl-docs-cli beside another reader"
release_lock
cmp -s "$original" "$work/lock/Parcelon.mdb" || fail "a refused installation changed the file"
echo "windows-smoke: locks: writers refused beside another program's lock, readers beside a shared one"

# --- Beside the shipping product's engine --------------------------------------
# jet_holder MODE FILE: the engine's way of holding FILE (MODE user-lock or
# exclusive), by a Windows program, until release_lock.
jet_holder() {
  rm -f "$work/locked"
  wine "$work/holder-$arch.exe" "$1" "$(winepath -w "$2")" "$(winepath -w "$work/locked")" &
  holder=$!
  for _ in $(seq 100); do [ -e "$work/locked" ] && return 0; sleep 0.1; done
  fail "$arch: jet_lock_holder $1 could not open $2"
}
# refused_on_windows NAME ARGS...: the Windows program says the file is in use.
refused_on_windows() {
  (cd "$work/lock" && wine "$exes/$1.exe" "${@:2}") >"$work/w.out" 2>&1 && fail "$arch $1 ran beside an exclusive open"
  grep -q "in use" "$work/w.out" || fail "$arch $1 did not say that the file is in use"
}
jet_holder user-lock "$work/lock/Parcelon.mdb"
same jet4 "$work/lock" check Parcelon.mdb && refused "jet4 check beside a Jet user lock"
same add-dhl-docs-cli "$work/lock" --yes Parcelon.mdb && refused "add-dhl-docs-cli beside a Jet user lock"
release_lock
jet_holder exclusive "$work/lock/Parcelon.mdb"
refused_on_windows jet4 check Parcelon.mdb
refused_on_windows add-dhl-docs-cli --yes Parcelon.mdb
release_lock
cmp -s "$original" "$work/lock/Parcelon.mdb" || fail "$arch: a refusal beside the engine changed the file"
# With nobody holding the file the engine takes its lock: a refusal below means ours.
wine "$work/holder-$arch.exe" try-user-lock "$(winepath -w "$work/lock/Parcelon.mdb")" >/dev/null 2>&1 ||
  fail "$arch: the engine's user lock was refused on a file that nobody holds"

# while_ours_hold WHAT COMMAND... FILE: runs COMMAND on a new copy FILE of
# the large database, stops it once its lock on FILE shows in /proc/locks
# (Wine's locks are the wineserver's), and checks that the engine's user
# lock is then refused. The attempt counts when the program was still
# stopped with its lock held afterwards; else (it had just let go, as when it
# changes its lock) it is made again, while the program runs and up to five
# runs.
while_ours_hold() {
  local what=$1 file=${!#} inode ours held try outcome=""
  shift
  for try in 1 2 3 4 5; do
    cp "$work/large.mdb" "$file.new" && mv "$file.new" "$file"  # a new file: no lock left over from the last try
    inode=$(stat -c %i "$file")
    "$@" >/dev/null 2>&1 &
    ours=$!
    outcome=inconclusive
    while [ "$outcome" = inconclusive ] && kill -0 "$ours" 2>/dev/null; do
      grep -q ":$inode " /proc/locks || continue
      kill -STOP "$ours" 2>/dev/null || break
      # Wine may run the program in a process of its own, whose command line
      # names the file (a new one, so nobody else's).
      held="$ours $(pgrep -f -- "$file" || true)"
      # shellcheck disable=SC2086  # one process id a word
      kill -STOP $held 2>/dev/null || true
      if grep -q ":$inode " /proc/locks; then
        if wine "$work/holder-$arch.exe" try-user-lock "$(winepath -w "$file")" >"$work/try.out" 2>&1; then
          outcome=granted
        else
          outcome=refused
        fi
        grep -q ":$inode " /proc/locks || outcome=inconclusive
      fi
      # shellcheck disable=SC2086
      kill -CONT $held 2>/dev/null || true
    done
    wait "$ours" || fail "$arch: $what failed"
    [ "$outcome" = inconclusive ] || break
  done
  case $outcome in
    granted) fail "$arch: the engine took its user lock while $what held the file" ;;
    inconclusive) fail "$arch: $what never held the file long enough to try the engine's lock" ;;
  esac
}
while_ours_hold "the Linux add-dhl-docs-cli" "$linux/add-dhl-docs-cli" --yes "$work/lock/linux-install.mdb"
while_ours_hold "the Linux jet4 check" "$linux/jet4" check "$work/lock/linux-check.mdb"
while_ours_hold "the Windows add-dhl-docs-cli" wine "$exes/add-dhl-docs-cli.exe" --yes "$work/lock/windows-install.mdb"
while_ours_hold "the Windows jet4 check" wine "$exes/jet4.exe" check "$work/lock/windows-check.mdb"
cmp -s "$work/lock/linux-install.mdb" "$work/lock/windows-install.mdb" ||
  fail "$arch: the installs beside the attempts differ"
echo "windows-smoke: beside the engine: every program refused beside its user lock, the Windows ones beside its" \
  "exclusive open; its user lock refused while ours held the file"

# --- Changes cut off, undone through another name and by another build -------
# cut_off_on_windows FILE NAME: FILE a new copy of the large database, and the
# Windows install of it through NAME (in FILE's folder) killed once its
# journal beside FILE holds a change, up to five runs, until one leaves the
# file changed and the journal beside it. Fails when none did.
cut_off_on_windows() {
  local file=$1 name=$2 journal="$1-journal" ours held inode
  for _ in 1 2 3 4 5; do
    rm -f "$file" "$journal"
    cp "$work/large.mdb" "$file"
    (cd "$(dirname "$file")" && exec wine "$exes/add-dhl-docs-cli.exe" --yes "$name") >/dev/null 2>&1 &
    ours=$!
    while kill -0 "$ours" 2>/dev/null; do
      [ "$(stat -c %s "$journal" 2>/dev/null || echo 0)" -gt 4096 ] || continue
      # As above: Wine may run the program in a process of its own.
      held="$ours $(pgrep -f -- "$name" || true)"
      # shellcheck disable=SC2086  # one process id a word
      kill -KILL $held 2>/dev/null || true
      break
    done
    wait "$ours" 2>/dev/null || true
    half_done "$file" && break
  done
  # Wine's server lets go of the file's locks a moment after the kill.
  inode=$(stat -c %i "$file")
  for _ in $(seq 50); do grep -q ":$inode " /proc/locks || break; sleep 0.1; done
  half_done "$file"
}

# half_done FILE: FILE is a changed copy of the large database, its journal beside it.
half_done() { [ -s "$1-journal" ] && ! cmp -s "$1" "$work/large.mdb"; }

# changed FILE: how many bytes of FILE differ from the large database.
changed() { { cmp -l "$1" "$work/large.mdb" 2>/dev/null || true; } | wc -l; }

# recovered FILE WHAT: after WHAT, FILE holds the bytes of an uninterrupted
# install, checks, and has no journal beside it.
recovered() {
  [ ! -e "$1-journal" ] || fail "$arch: the journal stayed after $2"
  cmp -s "$1" "$work/large-installed.mdb" || fail "$arch: $2 differs from an uninterrupted install"
  "$linux/jet4" check "$1" >/dev/null || fail "$arch: jet4 check after $2"
}

cut=$work/cut
rm -rf "$cut"
mkdir -p "$cut"
cp "$work/large.mdb" "$cut/clean.mdb"
(cd "$cut" && wine "$exes/add-dhl-docs-cli.exe" --yes clean.mdb) >/dev/null 2>&1 || fail "$arch: the clean install failed"
cmp -s "$cut/clean.mdb" "$work/large-installed.mdb" || fail "$arch: the Windows and the Linux installs differ"

# Through one spelling, undone through another: the Windows install through
# the name in capitals, killed: the journal lies under the file's own name
# (the final path of the open file), a reader through the 8.3 short name reads
# the file as it was, and the install through the plain name undoes the change.
file="$cut/Large Parcelon.mdb"
if ! cut_off_on_windows "$file" "LARGE PARCELON.MDB"; then
  fail "$arch: the install through another spelling was never cut off with its journal beside the file"
else
  [ -z "$(find "$cut" -name 'LARGE*')" ] || fail "$arch: a journal under the spelling given, not the file's own name"
  short=$(winepath -s "$(winepath -w "$file")")
  (cd "$work" && wine "$exes/add-dhl-docs-cli.exe" --check "$short") >"$work/w.out" 2>"$work/w.err" || true
  grep -q "is read as it was before an interrupted change" "$work/w.err" ||
    fail "$arch: a reader through the 8.3 name $short did not read around the journal"
  (cd "$work" && wine "$exes/add-dhl-docs-cli.exe" --yes "$(winepath -w "$file")") >"$work/w.out" 2>"$work/w.err" ||
    fail "$arch: the install after the cut failed"
  grep -q "was undone" "$work/w.err" || fail "$arch: the install after the cut did not undo it"
  recovered "$file" "the install undoing a cut through another spelling"
  echo "windows-smoke: cut off through 'LARGE PARCELON.MDB', read through $short, undone through the plain name"
fi

# By the other build: the journal of the Windows program, killed part way,
# read through and rolled back by the Linux programs; and the reverse, the
# Linux install killed at its middle write. What ties a journal to its file is
# what the file holds, the same on both systems.
cut_failures=$failures
file="$cut/Cut by Windows.mdb"
if ! cut_off_on_windows "$file" "Cut by Windows.mdb"; then
  fail "$arch: the Windows install was never cut off with its journal beside the file"
else
  by_windows=$(changed "$file")
  "$linux/jet4" check "$file" >"$work/l.out" 2>"$work/l.err" || fail "$arch: the Linux jet4 check beside a Windows journal"
  grep -q "is read as it was before an interrupted change" "$work/l.out" ||
    fail "$arch: the Linux jet4 check did not read around the Windows program's journal"
  "$linux/add-dhl-docs-cli" --yes "$file" >"$work/l.out" 2>"$work/l.err" ||
    fail "$arch: the Linux install after the Windows program's cut failed"
  grep -q "was undone" "$work/l.err" || fail "$arch: the Linux install did not undo the Windows program's cut"
  recovered "$file" "the Linux install undoing the Windows program's cut"
fi
file="$cut/Cut by Linux.mdb"
cp "$work/large.mdb" "$file"
status=0
{ CRASH_AT=$((linux_writes / 2)) LD_PRELOAD=$work/crash-at-write.so "$linux/add-dhl-docs-cli" --yes "$file" \
    >/dev/null 2>&1 || status=$?; } 2>/dev/null  # without the shell's word of the kill
if [ "$status" -ne 137 ] || ! half_done "$file"; then
  fail "$arch: the Linux install was not cut off part way (exit $status)"
else
  by_linux=$(changed "$file")
  (cd "$cut" && wine "$exes/jet4.exe" check "Cut by Linux.mdb") >"$work/w.out" 2>"$work/w.err" ||
    fail "$arch: the Windows jet4 check beside a Linux journal"
  grep -q "is read as it was before an interrupted change" "$work/w.out" ||
    fail "$arch: the Windows jet4 check did not read around the Linux program's journal"
  (cd "$cut" && wine "$exes/add-dhl-docs-cli.exe" --yes "Cut by Linux.mdb") >"$work/w.out" 2>"$work/w.err" ||
    fail "$arch: the Windows install after the Linux program's cut failed"
  grep -q "was undone" "$work/w.err" || fail "$arch: the Windows install did not undo the Linux program's cut"
  recovered "$file" "the Windows install undoing the Linux program's cut"
fi
[ "$failures" -gt "$cut_failures" ] ||
  echo "windows-smoke: cut off by the Windows program ($by_windows bytes changed), undone by the Linux one, and the" \
    "reverse ($by_linux bytes changed at write $((linux_writes / 2)) of $linux_writes)"
done

echo "windows-smoke: $failures difference(s), $((SECONDS - started)) s"
[ "$failures" -eq 0 ]
