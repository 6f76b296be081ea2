#!/usr/bin/env bash
# Installs the Debian packages a build needs, when any is missing.
#   scripts/deps.sh program   what building the program needs (run.sh)
#   scripts/deps.sh           also the tests, benchmarks and their tools,
#                             with postgresql-15, the server that the tests
#                             on PostgreSQL start in a temporary directory
#                             and throw away, and the CUPS scheduler that
#                             the printing test starts privately
# Runs apt-get directly as root, through sudo otherwise; when neither is
# possible it names the packages to install and fails.
set -euo pipefail
packages=(g++ cmake ninja-build libsqlite3-dev libfmt-dev libcups2-dev libpq-dev)
case "${1:-all}" in
  program) ;;
  all) packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev tmux sqlite3 clang-format
    postgresql-15 cups-daemon cups-client cups) ;;
  *)
    echo "usage: scripts/deps.sh [program]" >&2
    exit 2
    ;;
esac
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
