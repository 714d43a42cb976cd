# shellcheck shell=bash
# Sourced by scripts/bench.sh and scripts/bench-wine.sh: the databases, the
# figures of repeated runs (median and spread), the positioned reads and
# writes of one run, and the closing table of every figure against its target.
# Expects work (BENCH_WORK) and bin (the Linux build's bench/) to be set.

# The generated databases: NAME -> "PANELS MASTER_ROWS".
declare -A database_shape=(
  [master50]="1000 50" [master5000]="1000 5000"
  [quarter]="50000 1250" [large]="200000 5000" [million]="1000000 5000"
)
# make_database NAME: $work/NAME.mdb, made once (a million panels take minutes).
make_database() {
  local shape
  read -r -a shape <<<"${database_shape[$1]}"
  [ -f "$work/$1.mdb" ] || "$bin/make_parcelon" "$work/$1.mdb" --panels "${shape[0]}" --master "${shape[1]}" >/dev/null
}
panels_of() { read -r p _ <<<"${database_shape[$1]}"; echo "$p"; }

# fresh_copy NAME COPY: COPY as NAME.mdb was, flushed, so that an install
# timed on it does not pay for the copy's own writes.
fresh_copy() { cp "$work/$1.mdb" "$2" && sync "$2"; }

# Figures of repeated runs, each a list under a key ("large.install.wall").
declare -A figure=()
record() { figure[$1]+="$2 "; }
# median KEY, spread KEY ("min–max"), runs KEY (the list).
median() {
  tr ' ' '\n' <<<"${figure[$1]}" | grep . | sort -g |
    awk '{a[NR] = $1} END {printf "%.1f", (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}
spread() {
  tr ' ' '\n' <<<"${figure[$1]}" | grep . | sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%g–%g", lo, hi}'
}
# measured KEY COMMAND...: one run (bench/measure), its wall and processor
# milliseconds and its peak memory (MB) recorded under KEY.wall, KEY.cpu and
# KEY.peak; what it printed is shown only when it fails.
measured() {
  local key=$1 out wall cpu kb
  shift
  out=$("$bin/measure" "$@" 2>"$work/stderr") || { cat "$work/stderr" >&2; exit 1; }
  read -r wall cpu kb <<<"$out"
  record "$key.wall" "$wall"
  record "$key.cpu" "$cpu"
  record "$key.peak" "$(awk -v kb="$kb" 'BEGIN {printf "%.1f", kb / 1024}')"
}
# stats KEY: "MEDIAN (MIN–MAX)".
stats() { echo "$(median "$1") ($(spread "$1"))"; }
# ratio A B: A / B, three decimals below 1 and two above.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {r = (b > 0) ? a / b : 0; printf (r < 1) ? "%.3f" : "%.2f", r}'; }
# ratios A_KEY B_KEY: the ratio of the medians and the spread of the runs'
# own ratios (run k of A against run k of B, run in turn): "R (MIN–MAX)".
ratios() {
  local a b k
  read -r -a a <<<"${figure[$1]}"
  read -r -a b <<<"${figure[$2]}"
  figure[$1/$2]=""
  for k in "${!a[@]}"; do record "$1/$2" "$(ratio "${a[$k]}" "${b[$k]}")"; done
  echo "$(ratio "$(median "$1")" "$(median "$2")") ($(spread "$1/$2"))"
}

# compare FIGURE A_KEY B_KEY MAXIMUM: A against B in the closing table; prints
# the ratio of the medians with the spread of the runs' own ratios.
compare() {
  local shown
  shown=$(ratios "$2" "$3")
  verdict "$1" "${shown%% *}" "$4" "$shown"
  echo "$shown"
}

# positioned_io FILE COMMAND...: "READS WRITES READ_PAGES PAGES JOURNAL_PAGES"
# of one run under strace (every thread and child process): the positioned
# calls (pread64, pwrite64 and their vector forms) on FILE and its journal,
# the pages' worth read from FILE, the distinct pages of FILE written and the
# pages' worth written to its journal.
positioned_io() {
  local file=$1
  shift
  rm -rf "$work/strace" && mkdir "$work/strace"
  strace -ff -y -qq -s 0 -e trace=pread64,pwrite64,preadv,pwritev,preadv2,pwritev2 -o "$work/strace/t" "$@" \
    >/dev/null 2>&1 || { echo "bench: '$*' failed under strace" >&2; return 1; }
  # A line: CALL(FD<PATH>, BUFFER(S), [COUNT,] OFFSET[, FLAGS]) = BYTES
  cat "$work/strace"/t.* | awk -v file="$file" '
    match($0, /^[a-z0-9]+\([0-9]+</) {
      call = substr($0, 1, index($0, "(") - 1)
      path = substr($0, RLENGTH + 1); path = substr(path, 1, index(path, ">") - 1)
      sub(/ \(deleted\)$/, "", path)
      if (path != file && path != file "-journal") next
      bytes = $NF + 0
      if (call ~ /^pread/) { reads++; if (path == file) read += bytes; next }
      writes++
      args = $0; sub(/\) += .*$/, "", args); n = split(args, arg, ", ")
      offset = arg[(call ~ /2$/) ? n - 1 : n] + 0
      if (path == file) { for (p = int(offset / 4096); p * 4096 < offset + bytes; p++) page[p] = 1 }
      else journal += bytes
    }
    END { for (p in page) pages++; printf "%d %d %d %d %d", reads, writes, read / 4096, pages, journal / 4096 }'
  rm -rf "$work/strace"
}

# The closing table: each figure, what it came to, its target, and whether it
# meets it. The file is shared with the scripts a run starts (BENCH_SUMMARY);
# the script that made it prints it.
summary_begin() {
  [ -n "${BENCH_SUMMARY:-}" ] && return 0
  export BENCH_SUMMARY=$work/summary
  summary_owner=1
  : >"$BENCH_SUMMARY"
}
# verdict FIGURE VALUE MAXIMUM [SHOWN]: VALUE (shown as SHOWN) against "<= MAXIMUM".
verdict() {
  local result
  result=$(awk -v v="$2" -v m="$3" 'BEGIN {print (v <= m) ? "pass" : "FAIL"}')
  printf '%s|%s|<= %s|%s\n' "$1" "${4:-$2}" "$3" "$result" >>"$BENCH_SUMMARY"
}
# outcome FIGURE SHOWN TARGET pass|FAIL, and info FIGURE SHOWN (no target).
outcome() { printf '%s|%s|%s|%s\n' "$@" >>"$BENCH_SUMMARY"; }
info() { printf '%s|%s|-|-\n' "$1" "$2" >>"$BENCH_SUMMARY"; }
summary_end() {
  [ "${summary_owner:-0}" = 1 ] || return 0
  echo "== summary (median over the runs, the runs' spread in brackets)"
  { echo "figure|measured|target|result"; cat "$BENCH_SUMMARY"; } | column -t -s '|' | sed 's/^/  /'
  local failed
  failed=$(grep -c '|FAIL$' "$BENCH_SUMMARY" || true)
  echo "  $failed of $(grep -c '|\(pass\|FAIL\)$' "$BENCH_SUMMARY" || true) figures with a target miss it"
  rm -f "$BENCH_SUMMARY"
}
