#!/usr/bin/env bash
# scripts/install-deps.sh run|test|bench: installs the Debian packages that building and
# running (run), the benchmarks (bench) or everything, tests included (test), need, and only
# those that are missing, so a prepared machine is left alone.
set -euo pipefail

# Building and running the desk; it links libpq for the stores on a database.
run_packages=(g++ make cmake pkg-config libsodium-dev libpq-dev)
# The tests besides: the fuzzer's clang and runtime, GoogleTest, the format check, and groff
# to render the installed man pages.
test_packages=(clang libclang-rt-14-dev libgtest-dev libgmock-dev clang-format groff-base)
# The benchmarks besides.
bench_packages=(libbenchmark-dev)
# The PostgreSQL server that the tests and the benchmarks start for themselves.
server_packages=(postgresql)

case "${1:-}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}" "${server_packages[@]}") ;;
  bench) packages=("${run_packages[@]}" "${bench_packages[@]}" "${server_packages[@]}") ;;
  *) echo "usage: scripts/install-deps.sh run|test|bench" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    # Nothing here can install for us: the one line for whoever is root.
    echo "install-deps.sh: missing packages, and no sudo to install them; as root, run:" >&2
    echo "apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
