#!/usr/bin/env bash
# Installs the Debian packages the build (and with `test`, the tests) need,
# when any is missing.
# Runs apt-get directly as root, through sudo otherwise; when neither is
# possible it names the packages to install and fails.
set -euo pipefail
# libpq-dev builds the PostgreSQL backend. `deps.sh test` (test.sh) also
# installs postgresql-15, the server that the tests on PostgreSQL start in a
# temporary directory and throw away (no server is set up or left running).
packages=(g++ cmake ninja-build libsqlite3-dev libfmt-dev googletest libgtest-dev
  libgmock-dev libbenchmark-dev tmux sqlite3 clang-format libpq-dev)
[ "${1:-}" = test ] && packages+=(postgresql-15)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo apt-get update -qq || true
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "Please install these Debian packages first (as root):" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi
