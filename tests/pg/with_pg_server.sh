#!/usr/bin/env bash
# with_pg_server.sh [--durable] COMMAND...: runs COMMAND beside a PostgreSQL server of its own,
# made for this run in a temporary directory and removed afterwards, whatever COMMAND did.
# The server listens only on a unix socket inside that directory. COMMAND finds it through
# RAILWAY_TEST_DATABASE, a connection string for a superuser of that server; each test makes
# and drops its own databases there. Without --durable the server does not fsync, which the
# tests do not need; the benchmarks ask for --durable to measure what a real server costs.
# As root, the server runs as the user nobody, since PostgreSQL refuses to run as root.
set -euo pipefail

fsync=off
if [ "${1:-}" = "--durable" ]; then
  fsync=on
  shift
fi
[ $# -ge 1 ] || { echo "usage: with_pg_server.sh [--durable] COMMAND..." >&2; exit 2; }

bindir=$(pg_config --bindir 2>/dev/null || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
fi
[ -x "$bindir/initdb" ] || { echo "with_pg_server.sh: initdb not found; run scripts/install-deps.sh" >&2; exit 1; }

# As root the server's user must reach the directory, which a private TMPDIR may not let it.
base=${TMPDIR:-/tmp}
[ "$(id -u)" -eq 0 ] && base=/tmp
dir=$(mktemp -d "$base/railway-pg-XXXXXX")
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$dir"
  as_owner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

stop_server() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    (cd "$dir" && "${as_owner[@]}" "$bindir/pg_ctl" stop -D "$dir/data" -m immediate -s) >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

cd "$dir"
"${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U railway_test --auth=trust \
  --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log" >&2; exit 1; }
"${as_owner[@]}" mkdir "$dir/socket"
"${as_owner[@]}" "$bindir/pg_ctl" start -D "$dir/data" -w -s -l "$dir/server.log" \
  -o "-c listen_addresses='' -c unix_socket_directories='$dir/socket' -c port=5432 \
      -c max_connections=300 -c fsync=$fsync -c synchronous_commit=$fsync \
      -c full_page_writes=$fsync" ||
  { cat "$dir/server.log" >&2; exit 1; }
cd - >/dev/null

export RAILWAY_TEST_DATABASE="host=$dir/socket port=5432 user=railway_test dbname=postgres"
export RAILWAY_TEST_SERVER_DATA="$dir/data"
status=0
"$@" || status=$?
exit $status
