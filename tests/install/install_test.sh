#!/usr/bin/env bash
# install_test.sh CMAKE BUILD_DIR BINDIR MANDIR VERSION: installs the build into a fresh
# staging directory, as a package build would (DESTDIR, prefix /usr), and checks that both
# programs and both man pages are where they belong, that the installed programs answer
# --version, and that each page renders without a warning and shows every section.
# Exits 77 (skipped) after the checks of the files when groff is not installed.
set -euo pipefail

[ $# -eq 5 ] || { echo "usage: install_test.sh CMAKE BUILD_DIR BINDIR MANDIR VERSION" >&2; exit 2; }
cmake=$1 build=$2 bindir=$3 mandir=$4 version=$5

stage=$(mktemp -d "${TMPDIR:-/tmp}/railway-install-XXXXXX")
trap 'rm -rf "$stage"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

DESTDIR=$stage "$cmake" --install "$build" --prefix /usr >"$stage/install.log" 2>&1 ||
  { cat "$stage/install.log" >&2; fail "cmake --install failed"; }

for program in railway-desk railway-desk-q; do
  path=$stage/usr/$bindir/$program
  [ -x "$path" ] || fail "$path is missing or not executable"
  shown=$("$path" --version) || fail "$program --version failed"
  [ "$shown" = "$program $version" ] || fail "$program --version printed '$shown'"
  [ -f "$stage/usr/$mandir/man1/$program.1" ] || fail "man1/$program.1 is missing"
done

command -v groff >/dev/null || { echo "install_test: groff is not installed; pages not rendered"; exit 77; }

# From the top of the man tree, where the second page's .so finds the first.
cd "$stage/usr/$mandir"
for program in railway-desk railway-desk-q; do
  warnings=$(groff -man -Tutf8 -ww -z "man1/$program.1" 2>&1) || fail "groff failed on $program.1"
  [ -z "$warnings" ] || fail "$program.1 renders with warnings: $warnings"
  text=$(groff -man -Tutf8 -P-c -P-b -P-u "man1/$program.1" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION "USING THE DESK" OPTIONS FILES ENVIRONMENT \
      "EXIT STATUS" SAFETY EXAMPLES "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "$program.1 has no $section section"
  done
  grep -q "^ *$program \[option\]" <<<"$text" || fail "$program.1 does not show the synopsis of $program"
  grep -q "railway-desk $version" <<<"$text" || fail "$program.1 does not carry version $version"
done
echo "install_test: both programs and both man pages installed and render cleanly"
