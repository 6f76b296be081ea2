#!/usr/bin/env bash
# Builds the program (Release) and starts it. Arguments go to the program,
# e.g. ./run.sh --data demo
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target invoice invoice-seed
exec build/release/app/invoice "$@"
