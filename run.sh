#!/usr/bin/env bash
# Builds the program (Release) and starts it. Arguments go to the program,
# e.g. ./run.sh --data demo. Needs only what the program needs: the tests
# and benchmarks are not built here, and warnings do not stop the build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh program
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DINVOICE_TESTS=OFF -DINVOICE_BENCH=OFF -DINVOICE_WERROR=OFF >/dev/null
cmake --build build/release --target invoice invoice-seed
exec build/release/app/invoice "$@"
