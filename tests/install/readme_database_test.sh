#!/usr/bin/env bash
# readme_database_test.sh README BUILD_DIR debian|own: runs the commands of the README's
# "Setting up a database" as they are written there, each block as the user its first line
# names, and then checks that they did what the README says.
#   debian  The blocks as root, as alice and as bob, on a server set up as the cluster that
#           Debian makes: superuser postgres, run by the system user postgres, reached on a
#           socket. Its local logins are trusted and each user's role is given in PGUSER, which
#           stands in for Debian's peer authentication (the test makes no system users); the
#           blocks run as nobody. Needs root: exits 77 (skipped) otherwise.
#   own     The block "as yourself, without root", as nobody when run as root.
# Every server it starts is stopped, and everything it made removed, however it ends (KEEP=1
# leaves the files for a look).
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: readme_database_test.sh README BUILD_DIR debian|own" >&2; exit 2; }
readme=$1 build=$2 part=$3
fail() { echo "readme_database_test: $*" >&2; exit 1; }
skip() { echo "readme_database_test: skipped: $*"; exit 77; }

pg_bin=/usr/lib/postgresql/15/bin
[ -x "$pg_bin/initdb" ] || skip "PostgreSQL 15 is not installed in $pg_bin"
is_root=false
[ "$(id -u)" -eq 0 ] && is_root=true
if [ "$part" = debian ]; then
  $is_root || skip "the commands as root need root (running as $(id -un))"
  getent passwd postgres >/dev/null || skip "no system user postgres (the package postgresql makes it)"
fi

work=$(mktemp -d /tmp/railway-readme-XXXXXX)
chmod 755 "$work"
servers=()
cleanup() {
  for s in "${servers[@]}"; do
    # Each entry: the user, then the data directory.
    [ -f "${s#* }/postmaster.pid" ] &&
      as "${s%% *}" "$pg_bin/pg_ctl" -D "${s#* }" stop -m immediate -s >/dev/null 2>&1 || true
  done
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# as USER COMMAND...: runs the command as that system user (as ourselves when not root).
as() {
  local user=$1
  shift
  if $is_root && [ "$user" != root ]; then
    setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- "$@"
  else
    "$@"
  fi
}

# The README's blocks: each indented block of the section whose first line is "# as WHO",
# written to $work/blocks/WHO (a WHO of several words is joined with _).
mkdir "$work/blocks"
awk -v out="$work/blocks" '
  /^## / { in_section = ($0 == "## Setting up a database"); next }
  !in_section { file = ""; next }
  /^    / {
    line = substr($0, 5)
    if (file == "" && line ~ /^# as /) {
      who = substr(line, 6); gsub(/[^A-Za-z0-9]+/, "_", who); file = out "/" who; next
    }
    if (file != "") print line > file
    next
  }
  { file = "" }
' "$readme"

# The programs where the users of the blocks may run them, first on the PATH.
mkdir "$work/bin"
cp "$build/railway-desk" "$build/railway-desk-q" "$work/bin/"
chmod 755 "$work/bin" "$work/bin"/*
path="$work/bin:/usr/local/bin:/usr/bin:/bin"

# run_block WHO USER [VAR=VALUE]...: the block as USER, in a home of its own, input at its end.
run_block() {
  local who=$1 user=$2
  shift 2
  local block=$work/blocks/$who home=$work/home-$who
  [ -s "$block" ] || fail "the README has no block \"# as ${who//_/ }\""
  mkdir -p "$home"
  [ "$user" = root ] || chown "$user" "$home" 2>/dev/null || true
  echo "--- as ${who//_/ }:"
  cat "$block"
  (cd "$home" && as "$user" env -i PATH="$path" HOME="$home" LANG=C.UTF-8 "$@" \
    bash -euo pipefail "$block" </dev/null >"$work/$who.log" 2>&1) ||
    { cat "$work/$who.log" >&2; fail "the block as ${who//_/ } failed"; }
}

# on_server USER ROLE COMMAND...: a check of our own (not in the README), as USER with ROLE.
on_server() {
  local user=$1 role=$2
  shift 2
  (cd "$work" && as "$user" env -i PATH="$path" HOME="$work" PGHOST="$PGHOST" PGUSER="$role" "$@")
}

if [ "$part" = own ]; then
  user=$(id -un)
  $is_root && user=nobody
  servers+=("$user $work/home-yourself_without_root/railway-pg")
  run_block yourself_without_root "$user"
  [ ! -f "$work/home-yourself_without_root/railway-pg/postmaster.pid" ] ||
    fail "the server of one's own was left running"
  echo "readme_database_test: a server of one's own, without root, as $user: as written"
  exit 0
fi

# A server as Debian's cluster is: data and socket of the user postgres, superuser postgres.
mkdir "$work/socket" "$work/data"
chown postgres "$work/socket" "$work/data"
as postgres "$pg_bin/initdb" -D "$work/data" -U postgres --auth=trust >"$work/initdb.log" 2>&1 ||
  { cat "$work/initdb.log" >&2; fail "initdb failed"; }
servers+=("postgres $work/data")
as postgres "$pg_bin/pg_ctl" -D "$work/data" -l "$work/data/server.log" -s -w \
  -o "-k $work/socket -c listen_addresses='' -c fsync=off" start ||
  { cat "$work/data/server.log" >&2; fail "the server did not start"; }

export PGHOST=$work/socket
run_block root root PGHOST="$PGHOST"
run_block alice nobody PGHOST="$PGHOST" PGUSER=alice
run_block bob nobody PGHOST="$PGHOST" PGUSER=bob

# What the README says of them: alice's first desk made the tables, bob may sell but not
# make tables, and what he sold is in the database.
if on_server nobody bob psql -X -q -d railway -c 'CREATE TABLE intruder ()' >"$work/intruder.log" 2>&1; then
  fail "bob could create a table"
fi
grep -q 'permission denied' "$work/intruder.log" || fail "bob's CREATE TABLE: $(cat "$work/intruder.log")"
printf 'x2bobclerk1\npassword1\ry114\n30\n1y35x3' >"$work/keys"
on_server nobody bob railway-desk --database dbname=railway <"$work/keys" >"$work/booking.log" 2>&1 ||
  fail "bob's desk: $(tail -c 600 "$work/booking.log")"
grep -q 'SUCCESSFULLY BOOKED' "$work/booking.log" || fail "bob's booking: $(tail -c 600 "$work/booking.log")"
report=$(on_server nobody bob railway-desk --database dbname=railway --report 12684 --json) ||
  fail "bob's report: $report"
grep -q '"class":3,"name":"1st NON AC","taken":1,' <<<"$report" || fail "the report after bob's booking: $report"
on_server nobody alice railway-desk --database dbname=railway --check >"$work/check.log" 2>&1 ||
  fail "alice's check: $(cat "$work/check.log")"
echo "readme_database_test: the cluster as Debian makes it, alice's database and bob's data rights: as written"
