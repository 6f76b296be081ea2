#!/usr/bin/env bash
# Builds everything and runs every test: the formatting check, the tests in a
# normal build, and the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer. Every build here treats warnings as errors.
# TEST_QUICK=1 skips the sanitizer build; TEST_JOBS=N limits the parallel
# jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/check-format.sh
jobs=${TEST_JOBS:-$(nproc)}
cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DINVOICE_WERROR=ON >/dev/null
cmake --build build/debug -j "$jobs"
ctest --test-dir build/debug --output-on-failure -j "$jobs"
# The optimised programs that run.sh starts must build too, without a
# warning (a folder of their own: run.sh's build keeps its own settings).
cmake -S . -B build/release-check -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DINVOICE_TESTS=OFF -DINVOICE_BENCH=OFF -DINVOICE_WERROR=ON >/dev/null
cmake --build build/release-check -j "$jobs" --target invoice invoice-seed
if [ "${TEST_QUICK:-0}" != 1 ]; then
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DINVOICE_SANITIZE=ON \
    -DINVOICE_WERROR=ON >/dev/null
  cmake --build build/asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs"
fi
