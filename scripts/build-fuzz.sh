#!/usr/bin/env bash
# Configures and builds the fuzz targets in build-fuzz/ with Debian's clang (libFuzzer,
# address and undefined sanitizers): scripts/build-fuzz.sh
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-fuzz
CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQV_FUZZ=ON -DQV_BENCH=OFF -DQV_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target fuzzers
