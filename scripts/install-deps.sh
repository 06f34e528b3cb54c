#!/usr/bin/env bash
# Installs the Debian packages the desk needs to build, test and benchmark,
# and only those that are missing, so a prepared machine is left alone. The program links
# libpq; the tests start a PostgreSQL server of their own.
set -euo pipefail

packages=(cmake make g++ clang pkg-config libsodium-dev libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
  libpq-dev postgresql)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
