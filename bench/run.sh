#!/usr/bin/env bash
# bench/run.sh BUILD_DIR: measures the desk built in BUILD_DIR (make bench builds it first) on
# data directories it generates, and prints each figure beside its reference from the same run.
# RAILWAY_BENCH_QUICK=1 makes a smaller, shorter run. Raw results stay in BUILD_DIR/bench-results.
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: bench/run.sh BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
desk=$build/railway-desk
tools=$build/bench
for program in "$desk" "$tools/make_data_dir" "$tools/proc_time" "$tools/desk_bench" \
  "$tools/read_reference" "$tools/first_start_floor" "$tools/pg_desks_bench" \
  "$tools/pg_start_bench" "$tools/pg_start_floor" "$tools/transfer_floor"; do
  [ -x "$program" ] || { echo "run.sh: $program is missing; run make bench" >&2; exit 1; }
done

quick=${RAILWAY_BENCH_QUICK:-0}
# The generated directories, as ACCOUNTSxBOOKINGS_EACH; the first holds no accounts, the last
# few accounts with many bookings each. The startup cases are the same for desk_bench.
if [ "$quick" = 1 ]; then
  cases=(0x0 1000x10 10000x10 1000x1203)
  runs=3
  reps=1
  min_time=0.1
  waiting_sizes='10|8094'
  startup_cases='1000/10|10000/10|1000/1203'
  pg_seconds=1
  transfer_cases=(10000x10)
  transfer_rounds=3
else
  cases=(0x0 1000x10 10000x10 100000x10 1000x1203)
  runs=7
  reps=3
  min_time=0.5
  waiting_sizes='10|8094|100010'
  startup_cases='1000/10|10000/10|100000/10|1000/1203'
  pg_seconds=5
  transfer_cases=(10000x10 100000x10)
  transfer_rounds=5
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/railway-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
# desk_bench makes its scratch directories here too, so everything goes with $work.
export TMPDIR=$work
results=$build/bench-results
rm -rf "$results"
mkdir -p "$results"
figures=$results/figures.tsv
: >"$figures"

# --- looking figures up and printing them -------------------------------------------------

# The value of KEY for NAME, or nothing.
fig() { awk -F'\t' -v n="$1" -v k="$2" '$1 == n && $2 == k { print $3; exit }' "$figures"; }

# Arithmetic on figures: calc EXPRESSION VALUES..., with $1, $2, ... the values.
calc() {
  local expr=$1
  shift
  echo "$*" | awk "{ print $expr }"
}

# A time given in microseconds, in a unit that suits it.
t() {
  awk -v x="$1" 'BEGIN {
    if (x == "") { print "-"; exit }
    if (x < 0) { printf "-"; x = -x }
    if (x < 1) printf "%.0f ns\n", x * 1000
    else if (x < 1000) printf "%.3g us\n", x
    else if (x < 1000000) printf "%.4g ms\n", x / 1000
    else printf "%.4f s\n", x / 1000000 }'
}

# A size given in KiB.
kb() { awk -v x="$1" 'BEGIN { if (x >= 10240) printf "%.1f MiB\n", x / 1024; else printf "%d KiB\n", x }'; }

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    if (a == "" || b == "" || b == 0) { print "-"; exit }
    r = a / b
    if (r >= 10) printf "%.0fx\n", r; else if (r >= 0.1) printf "%.2fx\n", r; else printf "%.4fx\n", r }'
}

# A count; a mean of whole counts that comes out whole is shown whole.
num() { awk -v x="$1" 'BEGIN { r = int(x + 0.5); if (x == "") print "-"; else if (x - r < 0.0005 && r - x < 0.0005) printf "%d\n", r; else printf "%.1f\n", x }'; }

# A part of a whole, as a percentage.
pct() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.1f%%\n", 100 * a / b }'; }

heading() { printf '\n%s\n' "$1"; }

# One line: what, its value, the reference, its value, and the ratio of the two.
row() { printf '  %-42s %11s   %-34s %11s %8s\n' "$1" "$2" "$3" "$4" "$5"; }

# --- the data directories ------------------------------------------------------------------

printf ' 3' >"$work/exit.keys"   # any key at the banner, then Exit
printf ' x3' >"$work/pause.keys" # an invalid key on the home screen: a one-second pause

accounts_of() { echo "${1%x*}"; }
# The data directory make_data_dir made for a case: the one directory in its folder.
data_dir_of() { find "$work/c$1" -mindepth 1 -maxdepth 1 -type d; }
bookings_of() { echo "${1#*x}"; }

# How a case is named in the report: "N x B" is N accounts with B bookings each.
case_label() {
  if [ "$(accounts_of "$1")" = 0 ]; then echo "no accounts"
  else echo "$(accounts_of "$1") x $(bookings_of "$1")"; fi
}

generate() {
  local c=$1 dir=$work/c$1 start end summary
  mkdir -p "$dir"
  start=$(date +%s%N)
  summary=$("$tools/make_data_dir" "$dir" "$(accounts_of "$c")" "$(bookings_of "$c")")
  end=$(date +%s%N)
  printf 'gen:%s\tsummary\t%s\n' "$c" "$summary" >>"$figures"
  printf 'gen:%s\tus\t%s\n' "$c" $(((end - start) / 1000)) >>"$figures"
}

# A generated directory must open with nothing to repair, and Exit must write back the same
# thirteen state files byte for byte (and leave every other file as it was).
check_generated() {
  local dir=$work/c$1 shown
  (cd "$dir" && find . -type f -print0 | xargs -0 md5sum) >"$work/files.md5"
  shown=$(cd "$dir" && "$desk" <"$work/exit.keys")
  if grep -q "NOTE :" <<<"$shown"; then
    echo "run.sh: the generated directory $1 needed repair:" >&2
    grep "NOTE :" <<<"$shown" >&2
    exit 1
  fi
  (cd "$dir" && md5sum --quiet -c "$work/files.md5") ||
    { echo "run.sh: Exit rewrote the generated files differently" >&2; exit 1; }
}

# --- whole processes ---------------------------------------------------------------------

# proc NAME [proc_time options] -- command...: one figure line per key of proc_time's output.
proc() {
  local name=$1 line pair
  shift
  line=$("$tools/proc_time" "$@")
  for pair in $line; do
    printf 'proc:%s\t%s\t%s\n' "$name" "${pair%%=*}" "${pair#*=}" >>"$figures"
  done
}

# Each desk figure is measured interleaved with its C floor (-f): one of each per round.
measure_processes() {
  local c runs_c
  mkdir -p "$work/empty"
  proc first -n "$runs" -e -i "$work/exit.keys" -C "$work/empty" -f "$tools/first_start_floor" -- "$desk"
  for c in "${cases[@]}"; do
    runs_c=$runs
    [ "$(accounts_of "$c")" -ge 100000 ] && runs_c=5
    proc "desk:$c" -n "$runs_c" -i "$work/exit.keys" -C "$work/c$c" -f "$tools/read_reference" -- "$desk"
  done
  proc pause -n 3 -i "$work/pause.keys" -C "$work/c${cases[1]}" -- "$desk"
}

# --- in-process benchmarks ---------------------------------------------------------------

# family NAME FILTER: one process per family, so that its peak memory is its own.
family() {
  local name=$1 filter=$2
  if ! "$tools/desk_bench" --benchmark_filter="$filter" --benchmark_min_time="$min_time" \
    --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json \
    >"$results/$name.txt" 2>&1; then
    echo "run.sh: desk_bench $name failed:" >&2
    tail -20 "$results/$name.txt" >&2
    exit 1
  fi
  awk -f "$here/flatten_results.awk" "$results/$name.json" >"$results/$name.tsv"
  cat "$results/$name.tsv" >>"$figures"
  awk -F'\t' -v f="family:$name" '$2 == "peak_rss_kb" && $3 > max { max = $3 }
    END { printf "%s\tpeak_rss_kb\t%s\n", f, max }' "$results/$name.tsv" >>"$figures"
}

measure_in_process() {
  family screens '^BM_screen_round'
  family memory '^BM_resident_after_rounds'
  family bookings "^BM_(book|cancel_waiting|cancel_no_promotion|cancel_with_promotion)/($waiting_sizes)/|^BM_booking_seen_by_user"
  family startup "^BM_startup_open/($startup_cases)/"
  family login '^BM_(make_verifier|verify_password|pause_with_verify|signup_seen_by_user)'
  if grep -q $'\terror_occurred\ttrue' "$figures"; then
    echo "run.sh: some benchmarks stopped with an error:" >&2
    grep $'\terror_message\t' "$figures" >&2
    exit 1
  fi
}

# Desks on a database of a throwaway server that fsyncs as a real one does, beside one desk on
# the text files, in one process.
measure_database() {
  if ! "$here/../tests/pg/with_pg_server.sh" --durable \
    sh -c '"$0" "$RAILWAY_TEST_DATABASE" "$1"' "$tools/pg_desks_bench" "$pg_seconds" \
    >"$results/pg_desks.tsv" 2>"$results/pg_desks.err"; then
    echo "run.sh: pg_desks_bench failed:" >&2
    cat "$results/pg_desks.err" >&2
    exit 1
  fi
  cat "$results/pg_desks.tsv" >>"$figures"
}

# A desk's start on a database that holds the tables, against a C program that connects with
# libpq, with the same settings in the start-up packet, and sends the same statements: five
# rounds of twenty starts each, taken in turn, the first of the two changing each round.
measure_database_start() {
  local statements options
  mapfile -t statements < <("$tools/pg_start_bench" --statements)
  options=$("$tools/pg_start_bench" --options)
  if ! "$here/../tests/pg/with_pg_server.sh" --durable bash -c '
      desk=$1 floor=$2 out=$3 options=$4; shift 4
      "$desk" "$RAILWAY_TEST_DATABASE" 1 >/dev/null || exit 1
      : >"$out.desk"; : >"$out.floor"
      for round in 1 2 3 4 5; do
        if [ $((round % 2)) = 1 ]; then
          "$floor" "$RAILWAY_TEST_DATABASE" "$options" 20 "$@" >>"$out.floor" || exit 1
          "$desk" "$RAILWAY_TEST_DATABASE" 20 >>"$out.desk" || exit 1
        else
          "$desk" "$RAILWAY_TEST_DATABASE" 20 >>"$out.desk" || exit 1
          "$floor" "$RAILWAY_TEST_DATABASE" "$options" 20 "$@" >>"$out.floor" || exit 1
        fi
      done' _ "$tools/pg_start_bench" "$tools/pg_start_floor" "$results/pg_start" "$options" \
    "${statements[@]}" \
    2>"$results/pg_start.err"; then
    echo "run.sh: the database start benchmark failed:" >&2
    cat "$results/pg_start.err" >&2
    exit 1
  fi
  local who
  for who in desk floor; do
    grep -v round_trips "$results/pg_start.$who" | sort -n | awk -v n="pg_start:$who" '
      { v[NR] = $1 } END { printf "%s\tmin_us\t%s\n%s\tmedian_us\t%s\n", n, v[1], n, v[int((NR + 1) / 2)] }' >>"$figures"
    printf 'pg_start:%s\tround_trips\t%s\n' "$who" \
      "$(awk -F'\t' '$1 == "round_trips" { print $2; exit }' "$results/pg_start.$who")" >>"$figures"
  done
}

# --import and --export of a generated directory on a throwaway server that fsyncs, each
# against its floor, taken in turn: the desk's whole process against transfer_floor's own time
# of the work alone (COPY of the same rows into the same empty tables; the same files written
# and flushed once). Exported directories must be the source byte for byte.
measure_transfers() {
  local c
  for c in "${transfer_cases[@]}"; do
    if ! "$here/../tests/pg/with_pg_server.sh" --durable bash -c '
        desk=$1 floor=$2 src=$3 scratch=$4 out=$5 rounds=$6
        db=${RAILWAY_TEST_DATABASE/dbname=postgres/dbname=transfer}
        psql -q -X -v ON_ERROR_STOP=1 "$RAILWAY_TEST_DATABASE" -c "CREATE DATABASE transfer" || exit 1
        reset() { "$floor" reset "$db" "$scratch" || exit 1; }
        mkdir -p "$scratch"
        "$desk" --database "$db" --import "$src" >/dev/null || exit 1
        "$floor" dump "$db" "$scratch" || exit 1
        : >"$out.import.desk"; : >"$out.import.floor"; : >"$out.export.desk"; : >"$out.export.floor"
        import_floor() { reset; "$floor" copy "$db" "$scratch" >>"$out.import.floor" || exit 1; }
        import_desk() {
          reset
          start=$(date +%s%N)
          "$desk" --database "$db" --import "$src" >/dev/null || exit 1
          echo $((($(date +%s%N) - start) / 1000)) >>"$out.import.desk"
        }
        export_floor() {
          rm -rf "$scratch/floor"
          "$floor" write "$src" "$scratch/floor" >>"$out.export.floor" || exit 1
        }
        export_desk() {
          rm -rf "$scratch/desk"
          start=$(date +%s%N)
          "$desk" --database "$db" --export "$scratch/desk" >/dev/null || exit 1
          echo $((($(date +%s%N) - start) / 1000)) >>"$out.export.desk"
          diff -r "$src" "$scratch/desk" >/dev/null || { echo "the export differs from its source" >&2; exit 1; }
        }
        # The first of the two changes from one round to the next.
        for round in $(seq "$rounds"); do
          if [ $((round % 2)) = 1 ]; then import_floor; import_desk; else import_desk; import_floor; fi
        done
        # The export reads what the desk imported, its PNR counter with it.
        reset; "$desk" --database "$db" --import "$src" >/dev/null || exit 1
        for round in $(seq "$rounds"); do
          if [ $((round % 2)) = 1 ]; then export_floor; export_desk; else export_desk; export_floor; fi
        done
        rm -rf "$scratch"' _ "$desk" "$tools/transfer_floor" "$(data_dir_of "$c")" "$work/transfer" \
      "$results/transfer.$c" "$transfer_rounds" 2>"$results/transfer.$c.err"; then
      echo "run.sh: the transfer benchmark failed:" >&2
      cat "$results/transfer.$c.err" >&2
      exit 1
    fi
    local way who
    for way in import export; do
      for who in desk floor; do
        sort -n "$results/transfer.$c.$way.$who" | awk -v n="transfer:$way:$c:$who" '
          { v[NR] = $1 } END { printf "%s\tmin_us\t%s\n%s\tmedian_us\t%s\n", n, v[1], n, v[int((NR + 1) / 2)] }' >>"$figures"
      done
    done
  done
}

echo "railway-desk benchmarks: generating data directories..." >&2
for c in "${cases[@]}"; do
  generate "$c"
  check_generated "$c"
done
echo "timing whole processes..." >&2
measure_processes
echo "running desk_bench..." >&2
measure_in_process
echo "running desks on a database..." >&2
measure_database
measure_database_start
echo "moving directories into a database and out..." >&2
measure_transfers

# --- the report ----------------------------------------------------------------------------

ms_to_us() { awk -v x="$1" 'BEGIN { print x * 1000 }'; }
pu() { ms_to_us "$(fig "proc:$1" "$2")"; }

report_header() {
  echo
  echo "railway-desk benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $([ "$quick" = 1 ] && echo quick || echo full) run"
  echo "  $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)," \
    "kernel $(uname -r), scratch on $(df -T "$work" | awk 'NR == 2 { print $2 }')"
  echo "  desk_bench: median of $reps repetition(s), min time ${min_time} s; proc_time: median of $runs runs (5 at 100,000)"
}

report_data() {
  local c
  heading "Generated data directories (N accounts x B bookings each; each opened by the desk with no NOTE, Exit rewrote the 13 state files byte for byte)"
  for c in "${cases[@]}"; do
    printf '  %9s: %s; made in %s\n' "$c" "$(fig "gen:$c" summary)" "$(t "$(fig "gen:$c" us)")"
  done
}

# A figure against its floor: median, then least, each with its ratio. NAME's keys are those
# of proc_time (PREFIX proc) or of time_against_floor (PREFIX bench).
floor_rows() {
  local label=$1 floor_label=$2 value median min floor_median floor_min
  if [ "$3" = proc ]; then
    median=$(pu "$4" wall_median_ms) min=$(pu "$4" wall_min_ms)
    floor_median=$(pu "$4" floor_wall_median_ms) floor_min=$(pu "$4" floor_wall_min_ms)
  else
    median=$(fig "$4" median_us) min=$(fig "$4" min_us)
    floor_median=$(fig "$4" floor_median_us) floor_min=$(fig "$4" floor_min_us)
  fi
  row "$label" "$(t "$median")" "$floor_label" "$(t "$floor_median")" "$(ratio "$median" "$floor_median")"
  row "  least of the runs" "$(t "$min")" "  least of the floor's" "$(t "$floor_min")" "$(ratio "$min" "$floor_min")"
}

report_processes() {
  local c
  heading "Whole process: start to the home screen, then Exit (input \" 3\"); wall time, median and least, interleaved with the floor; N x B is N accounts with B bookings each"
  row "figure" "value" "floor" "value" "ratio"
  floor_rows "first start, empty dir (fresh each run)" "C: same files, 16 fsyncs" proc first
  for c in "${cases[@]}"; do
    floor_rows "start + Exit, $(case_label "$c")" "C: the desk's calls per file" proc "desk:$c"
    row "  peak resident memory (ru_maxrss)" "$(kb "$(fig "proc:desk:$c" maxrss_kb)")" "  the floor's" "$(kb "$(fig "proc:desk:$c" floor_maxrss_kb)")" "$(ratio "$(fig "proc:desk:$c" maxrss_kb)" "$(fig "proc:desk:$c" floor_maxrss_kb)")"
  done
  row "pause run (\" x3\"): wall" "$(t "$(pu pause wall_median_ms)")" "CPU of the whole run (user + sys)" "$(t "$(pu pause cpu_median_ms)")" "$(pct "$(pu pause cpu_median_ms)" "$(pu pause wall_median_ms)")"
}

report_screens() {
  heading "Screens (in process)"
  row "figure" "value" "floor" "value" "ratio"
  floor_rows "round on a pseudo-terminal" "same $(num "$(fig BM_screen_round bytes)") bytes, same 2 writes" bench BM_screen_round
  row "resident after 100,000 rounds" "$(kb "$(fig BM_resident_after_rounds/100000 rss_after_kb)")" "after 100 rounds" "$(kb "$(fig BM_resident_after_rounds/100 rss_after_kb)")" "$(ratio "$(fig BM_resident_after_rounds/100000 rss_after_kb)" "$(fig BM_resident_after_rounds/100 rss_after_kb)")"
  row "  growth during 100,000 rounds" "$(kb "$(fig BM_resident_after_rounds/100000 rss_growth_kb)")" "during 100 rounds" "$(kb "$(fig BM_resident_after_rounds/100 rss_growth_kb)")" ""
  row "  time of 100,000 rounds (driver, login)" "$(t "$(fig BM_resident_after_rounds/100000 us)")" "per round" "$(t "$(calc '$1/100000' "$(fig BM_resident_after_rounds/100000 us)")")" ""
}

# One operation on the waiting scene at each list length against its floor, its calls, and
# how its time grows with the list.
report_operation() {
  local name=$1 label=$2 floor_label=$3 w largest=10
  for w in 10 8094 100010; do
    [ -n "$(fig "$name/$w" us)" ] || continue
    largest=$w
    floor_rows "$label, $w waiting" "$floor_label" bench "$name/$w"
    row "  $(num "$(fig "$name/$w" fsyncs)") fsyncs, $(num "$(fig "$name/$w" names)") renames/links/unlinks, $(num "$(fig "$name/$w" bytes_written)") bytes written" "" "" "" ""
  done
  row "  time at $largest waiting against at 10" "" "" "" "$(ratio "$(fig "$name/$largest" median_us)" "$(fig "$name/10" median_us)")"
}

report_bookings() {
  heading "Booking and cancellation on a real directory (train 0, the matching passenger last in the list), interleaved with the floor"
  row "figure" "value" "floor" "value" "ratio"
  report_operation BM_book "book a seat" "append one line + fsync"
  report_operation BM_cancel_waiting "cancel a waiting booking" "one rename-based rewrite"
  report_operation BM_cancel_no_promotion "cancel, nobody promoted" "one rename-based rewrite"
  report_operation BM_cancel_with_promotion "cancel, last entry promoted" "two rename-based rewrites"
  heading "The booking as the user meets it: compartment key to the main menu, without the 1 s pause"
  row "figure" "value" "reference" "value" "ratio"
  report_calls BM_booking_seen_by_user "compartment key to main menu"
  row "  (share of the pause that follows)" "" "the pause that follows" "$(t 1000000)" "$(pct "$(fig BM_booking_seen_by_user us)" 1000000)"
}

# Where the time of an operation goes: each kind of file call, and what is left outside them.
report_calls() {
  local name=$1 label=$2 total kind spent outside
  total=$(fig "$name" us)
  row "$label" "$(t "$total")" "all its file calls" "$(t "$(fig "$name" fs_call_us)")" "$(pct "$(fig "$name" fs_call_us)" "$total")"
  row "  $(num "$(fig "$name" fsyncs)") fsyncs; $(num "$(fig "$name" writes)") files written, $(num "$(fig "$name" reads)") read" "" "" "" ""
  for kind in fsync open names close write read other; do
    spent=$(fig "$name" "${kind}_us")
    awk -v x="$spent" 'BEGIN { exit !(x > 0) }' || continue
    [ "$kind" = names ] && kind="rename/link/unlink ($(num "$(fig "$name" names)"))"
    row "" "" "  in $kind" "$(t "$spent")" "$(pct "$spent" "$total")"
  done
  outside=$(calc '$1-$2' "$total" "$(fig "$name" fs_call_us)")
  row "" "" "  outside file calls" "$(t "$outside")" "$(pct "$outside" "$total")"
}

report_startup() {
  local k open
  heading "Start-up pass in process (the store's open: load, check against every account file), interleaved with the floor; N x B as above"
  row "figure" "value" "floor" "value" "ratio"
  for k in ${startup_cases//|/ }; do
    open=BM_startup_open/$k
    [ -n "$(fig "$open" us)" ] || continue
    floor_rows "open, $(case_label "${k/\//x}")" "the desk's calls per file" bench "$open"
    row "  one open counted: in its file calls" "$(t "$(fig "$open" fs_call_us)")" "  files it read" "$(num "$(fig "$open" reads)")" ""
    row "  peak resident, whole benchmark" "$(kb "$(fig "$open" peak_rss_kb)")" "" "" ""
  done
}

report_login() {
  heading "Login and sign-up (production cost of the verifier), interleaved with the floor"
  row "figure" "value" "floor" "value" "ratio"
  floor_rows "pause with the check inside (terminal)" "the pause alone" bench BM_pause_with_verify
  floor_rows "sign-up: confirmation key to main menu" "verifier + a new file, flushed" bench BM_signup_seen_by_user
  row "  (not hidden in a pause; 1 s pause follows)" "" "  its file calls" "$(t "$(fig BM_signup_seen_by_user fs_call_us)")" ""
  row "verify_password (share of the pause)" "$(t "$(fig BM_verify_password us)")" "the login's pause" "$(t 1000000)" "$(pct "$(fig BM_verify_password us)" 1000000)"
  row "make_verifier" "$(t "$(fig BM_make_verifier us)")" "" "" ""
}

report_database() {
  local n
  heading "Several desks on one database (each desk a connection of its own, every booking given back at once)"
  row "figure" "value" "floor" "value" "ratio"
  row "16 desks, all on one compartment: bookings/s" "$(num "$(fig pg:16:same median_per_s)")" "16 desks on 16 compartments" "$(num "$(fig pg:16:spread median_per_s)")" "$(ratio "$(fig pg:16:same median_per_s)" "$(fig pg:16:spread median_per_s)")"
  row "  best of $(fig pg:16:same rounds) rounds" "$(num "$(fig pg:16:same best_per_s)")" "  best of the floor's" "$(num "$(fig pg:16:spread best_per_s)")" "$(ratio "$(fig pg:16:same best_per_s)" "$(fig pg:16:spread best_per_s)")"
  row "  a booking takes" "$(t "$(fig pg:16:same booking_us)")" "  a booking takes" "$(t "$(fig pg:16:spread booking_us)")" "$(ratio "$(fig pg:16:same booking_us)" "$(fig pg:16:spread booking_us)")"
  row "  WAL fsyncs per booking" "$(fig pg:16:same fsyncs_per_booking)" "  WAL fsyncs per booking" "$(fig pg:16:spread fsyncs_per_booking)" ""
  row "longest wait, 15 desks beside one stopped" "$(t "$(calc '$1 * 1000' "$(fig pg:stopped longest_wait_ms)")")" "the same, none stopped" "$(t "$(calc '$1 * 1000' "$(fig pg:unstopped longest_wait_ms)")")" "$(ratio "$(fig pg:stopped longest_wait_ms)" "$(fig pg:unstopped longest_wait_ms)")"
  row "desk start on the database: round trips" "$(fig pg_start:desk round_trips)" "C, libpq: connect + same statements" "$(fig pg_start:floor round_trips)" ""
  row "  its time, median of 100" "$(t "$(fig pg_start:desk median_us)")" "  the C program's" "$(t "$(fig pg_start:floor median_us)")" "$(ratio "$(fig pg_start:desk median_us)" "$(fig pg_start:floor median_us)")"
  row "  least of the starts" "$(t "$(fig pg_start:desk min_us)")" "  least of the C program's" "$(t "$(fig pg_start:floor min_us)")" "$(ratio "$(fig pg_start:desk min_us)" "$(fig pg_start:floor min_us)")"
  heading "Desks on their own, without a floor (${pg_seconds} s each): what the figures above stand beside"
  row "one desk on the text files: bookings/s" "$(num "$(fig text:1 bookings_per_s)")" "" "" ""
  row "  a booking takes" "$(t "$(fig text:1 booking_us)")" "  fsyncs per booking" "$(num "$(fig text:1 fsyncs_per_booking)")" ""
  for n in 1 4; do
    row "$n desk(s) on the database: bookings/s" "$(num "$(fig "pg:$n:spread" bookings_per_s)")" "" "" ""
    row "  a booking takes" "$(t "$(fig "pg:$n:spread" booking_us)")" "  WAL fsyncs per booking" "$(fig "pg:$n:spread" fsyncs_per_booking)" ""
  done
}

report_transfers() {
  local c way
  heading "--import and --export on a database that fsyncs (the desk's whole process against the floor's own time of the work alone), taken in turn, $transfer_rounds rounds"
  row "figure" "value" "floor" "value" "ratio"
  for c in "${transfer_cases[@]}"; do
    for way in import export; do
      local floor_label="COPY of the same rows, one transaction"
      [ "$way" = export ] && floor_label="the same files, one syncfs"
      row "--$way, $(case_label "$c"): median" "$(t "$(fig "transfer:$way:$c:desk" median_us)")" "$floor_label" "$(t "$(fig "transfer:$way:$c:floor" median_us)")" "$(ratio "$(fig "transfer:$way:$c:desk" median_us)" "$(fig "transfer:$way:$c:floor" median_us)")"
      row "  least of the runs" "$(t "$(fig "transfer:$way:$c:desk" min_us)")" "  least of the floor's" "$(t "$(fig "transfer:$way:$c:floor" min_us)")" "$(ratio "$(fig "transfer:$way:$c:desk" min_us)" "$(fig "transfer:$way:$c:floor" min_us)")"
    done
  done
}

report_memory() {
  local f
  heading "Peak resident memory of each desk_bench family (ru_maxrss; each family runs in a process of its own)"
  for f in screens memory bookings startup login; do
    row "$f" "$(kb "$(fig "family:$f" peak_rss_kb)")" "" "" ""
  done
}

{
  report_header
  report_data
  report_processes
  report_screens
  report_bookings
  report_startup
  report_login
  report_database
  report_transfers
  report_memory
} | tee "$results/report.txt"
