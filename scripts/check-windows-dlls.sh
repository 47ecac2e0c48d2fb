#!/usr/bin/env bash
# Checks the Windows DLLs listed one a line in LIST (deliverables.txt of a Windows build
# tree): each is there, is a Windows DLL of ARCH (i686, the default, or x86_64), exports
# PluginMain alone, undecorated, imports from KERNEL32.dll and the C run time Windows ships
# (msvcrt.dll) alone, and carries its resources in a .rsrc section. Prints each DLL's
# imports.
#   scripts/check-windows-dlls.sh LIST [ARCH]
set -euo pipefail
list=${1:?usage: scripts/check-windows-dlls.sh LIST [i686|x86_64]}
arch=${2:-i686}
case "$arch" in
    i686) objdump=i686-w64-mingw32-objdump format=pei-i386 bits=32 ;;
    x86_64) objdump=x86_64-w64-mingw32-objdump format=pei-x86-64 bits=64 ;;
    *) echo "check-windows-dlls.sh: ARCH is i686 or x86_64, not '$arch'" >&2; exit 2 ;;
esac
allowed_imports="KERNEL32.dll msvcrt.dll"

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
    "$objdump" -f "$dll" | grep "file format $format" >/dev/null || fail "not a $bits-bit Windows library"
    headers=$("$objdump" -p "$dll")
    exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" |
        grep -oE '^\s+\[ *[0-9]+\] [A-Za-z_@?][A-Za-z0-9_@?]*' | awk '{print $NF}' | tr '\n' ' ')
    [ "$exports" = "PluginMain " ] || fail "exports '$exports', expected PluginMain alone"
    imports=$(grep -oE 'DLL Name: \S+' <<<"$headers" | awk '{print $3}' | tr '\n' ' ')
    for lib in $imports; do
        grep -qiw -- "$lib" <<<"$allowed_imports" || fail "imports $lib (only $allowed_imports)"
    done
    "$objdump" -h "$dll" | grep '\.rsrc' >/dev/null || fail "carries no resources (.rsrc)"
    [ "$ok" -eq 0 ] ||
        echo "$name: $bits-bit Windows DLL, exports PluginMain alone, carries its resources, imports ${imports% }"
done <"$list"
[ "$checked" -gt 0 ] || { echo "$list names no DLL" >&2; exit 1; }
exit $status
