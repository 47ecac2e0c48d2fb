#!/usr/bin/env bash
# Builds the plug-ins as 32-bit Windows DLLs with MinGW-w64, from the same CMake target
# definitions as the build for this machine, and checks each DLL.
#   scripts/build-windows.sh [OUT_DIR [CMAKE_ARGUMENT...]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-windows}
shift $(($# > 0 ? 1 : 0))
cmake -S "$root" -B "$out" --toolchain "$root/cmake/toolchains/mingw-w64-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$out" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
"$root/scripts/check-windows-dlls.sh" "$out/deliverables.txt"
