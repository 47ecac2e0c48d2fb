#!/usr/bin/env bash
# Builds the plug-ins as Windows DLLs with MinGW-w64, from the same CMake target definitions
# as the build for this machine, with the Windows test host (qvwintest.exe), and checks each
# DLL. i686 (the default) makes the 32-bit deliverables; x86_64 the same plug-ins for 64-bit
# Windows, which Wine's 64-bit loader runs.
#   scripts/build-windows.sh [--arch i686|x86_64] [OUT_DIR [CMAKE_ARGUMENT...]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=i686
if [ "${1:-}" = "--arch" ]; then
    arch=${2:?--arch needs i686 or x86_64}
    shift 2
fi
case "$arch" in
    i686) default_out=$root/build-windows ;;
    x86_64) default_out=$root/build-windows-x86_64 ;;
    *) echo "build-windows.sh: --arch is i686 or x86_64, not '$arch'" >&2; exit 2 ;;
esac
out=${1:-$default_out}
shift $(($# > 0 ? 1 : 0))
cmake -S "$root" -B "$out" --toolchain "$root/cmake/toolchains/mingw-w64-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$out" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
"$root/scripts/check-windows-dlls.sh" "$out/deliverables.txt" "$arch"
