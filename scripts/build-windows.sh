#!/usr/bin/env bash
# Builds every deliverable whose filter has sources as a 32-bit Windows DLL with MinGW-w64,
# and checks that each exports PluginMain alone and carries its resources.
# The plug-in side is plain C++ (no exceptions, no run-time type information, no calls of
# the operating system), so the same sources build for the host's own platform.
#   scripts/build-windows.sh [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-windows}
mkdir -p "$out"
cxx=i686-w64-mingw32-g++
windres=i686-w64-mingw32-windres
objdump=i686-w64-mingw32-objdump

built=0
for filter in angulon puffora wedgery fissura; do
    sources=("$root/$filter"/*.cpp)
    [ -e "${sources[0]}" ] || continue
    name="QV27_${filter^}"
    "$windres" -I"$root/resources" -O coff "$root/resources/$name.rc" -o "$out/$name.res.o"
    "$cxx" -std=c++20 -O2 -Wall -Wextra -Werror -fno-exceptions -fno-rtti \
        -I"$root" -I"$root/shell" -I"$root/$filter" -shared -static-libgcc -static-libstdc++ \
        -o "$out/$name.dll" "$root"/shell/*.cpp "${sources[@]}" "$out/$name.res.o"

    exports=$("$objdump" -p "$out/$name.dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        grep -oE '^\s+\[ *[0-9]+\] [A-Za-z_][A-Za-z0-9_]*' | awk '{print $NF}' | tr '\n' ' ')
    if [ "$exports" != "PluginMain " ]; then
        echo "$name.dll exports '$exports', expected PluginMain alone" >&2
        exit 1
    fi
    if ! "$objdump" -h "$out/$name.dll" | grep -q '\.rsrc'; then
        echo "$name.dll carries no resources" >&2
        exit 1
    fi
    echo "$name.dll: 32-bit Windows DLL, exports PluginMain, carries its resources"
    built=$((built + 1))
done
[ "$built" -gt 0 ] || { echo "no deliverable has sources" >&2; exit 1; }
