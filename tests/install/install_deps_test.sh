#!/usr/bin/env bash
# install_deps_test.sh SCRIPT: a user who is not root, on a machine without sudo that lacks a
# package, is told the one line to run as root, and the script exits 1 without trying to
# install. Runs the script as nobody when run as root.
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: install_deps_test.sh SCRIPT" >&2; exit 2; }
script=$(readlink -f "$1")

work=$(mktemp -d "${TMPDIR:-/tmp}/railway-deps-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "install_deps_test: $*" >&2; exit 1; }

# A PATH with only what the script needs: no sudo, no apt-get, and a dpkg-query that knows
# every package but libpq-dev.
mkdir "$work/bin"
for tool in grep id; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
for last; do :; done
[ "$last" = libpq-dev ] && exit 1
printf 'install ok installed'
FAKE
cp "$script" "$work/install-deps.sh"
chmod 755 "$work" "$work/bin" "$work/bin/dpkg-query" "$work/install-deps.sh"

as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
status=0
"${as_user[@]}" env -i PATH="$work/bin" "$BASH" "$work/install-deps.sh" run \
  >"$work/out" 2>"$work/err" || status=$?

[ "$status" -eq 1 ] || fail "exit status $status, not 1"
[ ! -s "$work/out" ] || fail "printed on standard output: $(cat "$work/out")"
lines=$(grep -c '^apt-get install' "$work/err" || true)
[ "$lines" -eq 1 ] || fail "not one apt-get line: $(cat "$work/err")"
grep -qx 'apt-get install --no-install-recommends libpq-dev' "$work/err" ||
  fail "the line does not name just the missing package: $(cat "$work/err")"
echo "install_deps_test: without sudo the script names the one line to run as root"
