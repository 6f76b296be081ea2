#!/usr/bin/env bash
# Builds everything and runs every test: the formatting check, the tests in a
# normal build, and the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer. TEST_QUICK=1 skips the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh test
scripts/check-format.sh
jobs=$(nproc)
cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/debug -j "$jobs"
ctest --test-dir build/debug --output-on-failure -j "$jobs"
# The optimised programs that run.sh starts must build too.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs" --target invoice invoice-seed
if [ "${TEST_QUICK:-0}" != 1 ]; then
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DINVOICE_SANITIZE=ON >/dev/null
  cmake --build build/asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs"
fi
