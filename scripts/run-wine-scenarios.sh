#!/usr/bin/env bash
# Runs every scenario file on the Windows build of the plug-ins under Wine (the Windows test
# host qvwintest.exe on the DLLs) and on the Linux build (qvhost scenario on the .so
# libraries), and compares the two printed results byte for byte. Then checks that the
# comparison can fail: the Linux result of a copy of the first scenario with one number
# changed must differ from the Windows result of the original.
#   scripts/run-wine-scenarios.sh ARCH WINDOWS_BUILD QVHOST PLUGIN_DIR WORK_DIR SCENARIO...
# ARCH is x86_64 (Wine's 64-bit loader) or i686 (Wine's 32-bit loader, only where the
# kernel executes 32-bit programs: elsewhere the run is skipped with exit status 77).
# Wine runs with a fresh prefix in WORK_DIR/wine-prefix, WINEDEBUG=-all and a time limit
# of QV_WINE_TIMEOUT seconds (default 600) per run. Exit status: 0 all equal, 1 a
# difference or a failure (named), 77 skipped.
set -euo pipefail
if [ $# -lt 6 ]; then
    echo "usage: scripts/run-wine-scenarios.sh ARCH WINDOWS_BUILD QVHOST PLUGIN_DIR WORK_DIR SCENARIO..." >&2
    exit 2
fi
arch=$1 windows=$2 qvhost=$3 plugins=$4 work=$5
shift 5
limit=${QV_WINE_TIMEOUT:-600}
host_exe=$windows/qvwintest.exe
dlls=$windows/plugins

elapsed() {
    awk -v from="$1" -v to="$(date +%s.%N)" 'BEGIN { printf "%.1f", to - from }'
}

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Whether the kernel executes 32-bit x86 programs: a minimal i386 ELF program that exits 0
# (ELF header, one loadable segment, then mov eax,1; xor ebx,ebx; int 0x80).
kernel_runs_32_bit() {
    local probe=$work/probe-i386
    printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000' >"$probe"
    printf '\002\000\003\000\001\000\000\000\124\200\004\010\064\000\000\000' >>"$probe"
    printf '\000\000\000\000\000\000\000\000\064\000\040\000\001\000\000\000\000\000\000\000' >>"$probe"
    printf '\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010' >>"$probe"
    printf '\135\000\000\000\135\000\000\000\005\000\000\000\000\020\000\000' >>"$probe"
    printf '\270\001\000\000\000\061\333\315\200' >>"$probe"
    chmod +x "$probe"
    "$probe" 2>/dev/null
}

mkdir -p "$work"
case "$arch" in
    x86_64) wine=/usr/lib/wine/wine64 ;;
    i686)
        wine=/usr/lib/wine/wine
        if ! kernel_runs_32_bit; then
            echo "skipped: this kernel cannot run 32-bit programs"
            exit 77
        fi
        ;;
    *) fail "ARCH is x86_64 or i686, not '$arch'" ;;
esac

[ -x "$wine" ] || fail "Wine cannot start: $wine is not installed (scripts/install-deps.sh installs wine64; the 32-bit loader is Debian's wine32)"
[ -f "$host_exe" ] || fail "the Windows test host $host_exe was not built"
[ -x "$qvhost" ] || fail "qvhost $qvhost was not built"

# A fresh prefix for every run, inside the build folder.
export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
start=$(date +%s.%N)
if ! timeout "$limit" "$wine" wineboot --init >"$work/wineboot.log" 2>&1; then
    fail "Wine cannot start ($wine wineboot, prefix $WINEPREFIX): $(tail -n 3 "$work/wineboot.log" | tr '\n' ' ')"
fi
echo "$("$wine" --version) ($arch): prefix made in $(elapsed "$start") s"

same=0
total=0
for scenario in "$@"; do
    name=$(basename "$scenario" .scenario)
    total=$((total + 1))
    "$qvhost" --plugins "$plugins" scenario "$scenario" >"$work/$name.linux.txt" ||
        fail "$name: qvhost scenario exited with status $?"
    t0=$(date +%s.%N)
    status=0
    timeout "$limit" "$wine" "$host_exe" "$scenario" "$dlls" >"$work/$name.windows.txt" \
        2>"$work/$name.windows.err" || status=$?
    seconds=$(elapsed "$t0")
    [ "$status" -ne 124 ] || fail "$name: the Windows test host did not end within $limit s"
    [ "$status" -eq 0 ] ||
        fail "$name: the Windows test host exited with status $status: $(tail -n 3 "$work/$name.windows.err" | tr '\n' ' ')"
    if cmp -s "$work/$name.linux.txt" "$work/$name.windows.txt"; then
        same=$((same + 1))
        echo "$name: byte-identical ($(wc -l <"$work/$name.linux.txt") lines, $(grep -c '^case \|^repeat ' "$work/$name.linux.txt") runs, Wine $seconds s)"
    else
        echo "$name: the Windows result differs from the Linux result:" >&2
        diff -u "$work/$name.linux.txt" "$work/$name.windows.txt" | head -n 40 >&2 || true
    fi
done
echo "$same of $total scenarios byte-identical on $arch"
[ "$same" -eq "$total" ] || exit 1

# The comparison can fail: one number of the drawing changed (the first coordinate of the
# first path's data) gives a Linux result that differs from the Windows one.
first=$1
name=$(basename "$first" .scenario)
changed=$work/$name.changed.scenario
sed -E '0,/d="M [0-9]+/s//&1/' "$first" >"$changed"
! cmp -s "$first" "$changed" || fail "could not change a number in $first"
"$qvhost" --plugins "$plugins" scenario "$changed" >"$work/$name.changed.linux.txt" ||
    fail "$name (changed): qvhost scenario exited with status $?"
if cmp -s "$work/$name.changed.linux.txt" "$work/$name.windows.txt"; then
    fail "$name with one number changed still compares equal: the comparison cannot fail"
fi
echo "$name with one number changed: the comparison fails, as it must"
