#!/usr/bin/env bash
# Checks the 32-bit Windows DLLs listed one a line in LIST (deliverables.txt of a Windows
# build tree): each is there, is a 32-bit Windows DLL, exports PluginMain alone and carries
# its resources in a .rsrc section.
#   scripts/check-windows-dlls.sh LIST
set -euo pipefail
list=${1:?usage: scripts/check-windows-dlls.sh LIST}
objdump=i686-w64-mingw32-objdump

checked=0
status=0
fail() {
    echo "$name: $*" >&2
    ok=0
    status=1
}
while IFS= read -r dll; do
    [ -n "$dll" ] || continue
    name=$(basename "$dll")
    ok=1
    checked=$((checked + 1))
    [ -f "$dll" ] || { fail "missing ($dll)"; continue; }
    "$objdump" -f "$dll" | grep 'file format pei-i386' >/dev/null || fail "not a 32-bit Windows library"
    exports=$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        grep -oE '^\s+\[ *[0-9]+\] [A-Za-z_@?][A-Za-z0-9_@?]*' | awk '{print $NF}' | tr '\n' ' ')
    [ "$exports" = "PluginMain " ] || fail "exports '$exports', expected PluginMain alone"
    "$objdump" -h "$dll" | grep '\.rsrc' >/dev/null || fail "carries no resources (.rsrc)"
    [ "$ok" -eq 0 ] || echo "$name: 32-bit Windows DLL, exports PluginMain alone, carries its resources"
done <"$list"
[ "$checked" -gt 0 ] || { echo "$list names no DLL" >&2; exit 1; }
exit $status
