#!/usr/bin/env bash
# Builds everything and runs every test, in a normal build and in an address+undefined
# sanitizer build, then the fuzz targets for a short time each (clang build in build-fuzz/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
scripts/build.sh sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)"
scripts/build-fuzz.sh
ctest --test-dir build-fuzz --output-on-failure
