#!/usr/bin/env bash
# Times whole `qvhost apply` runs on generated drawings and prints wall time, user time and
# peak memory of each (and, when Inkscape's Jitter nodes extension is installed, the same
# for it on the same file, with the ratio).
#
# usage: bench/apply-bench.sh [--quick] [QVHOST]     (QVHOST: build/qvhost by default)
#   --quick   only the 10,000 x 20 and 1,000 x 1,000 drawings (no growth table)
#
# Drawings go to $QV_BENCH_DIR (default: a folder under /tmp), made once by
# bench/make-drawing.py; they are deterministic, so runs on other machines compare.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
quick=0
if [[ ${1:-} == --quick ]]; then quick=1; shift; fi
qv=$(realpath "${1:-$here/../build/qvhost}")
[[ -x $qv ]] || { echo "apply-bench: no qvhost at $qv (build it first)" >&2; exit 2; }
work=${QV_BENCH_DIR:-/tmp/qv-apply-bench}
mkdir -p "$work"

if [[ ! -x /usr/bin/time ]]; then
    echo "apply-bench: installing GNU time (for peak memory)" >&2
    sudo=$([[ $(id -u) == 0 ]] && echo "" || echo sudo)
    $sudo apt-get install -y time >/dev/null
fi

drawing() {  # paths anchors -> file name
    local f="$work/rings-$1x$2.svg"
    [[ -s $f ]] || python3 "$here/make-drawing.py" "$1" "$2" "$f"
    echo "$f"
}

# One timed run: label, file, anchors, command... Prints a table row.
row() {
    local label=$1 file=$2 anchors=$3; shift 3
    local log="$work/time.log"
    if ! /usr/bin/time -f "%e %U %M" -o "$log" "$@" >/dev/null 2>"$work/run.err"; then
        printf '%-34s %-22s  FAILED: %s\n' "$label" "$(basename "$file")" "$(tail -1 "$work/run.err")"
        return
    fi
    read -r wall user kb <"$log"
    local size; size=$(stat -c %s "$file")
    local budget=$(( (2 * size + 150 * anchors) / 1024 ))
    printf '%-34s %-22s %8.2f s %8.2f s %8d MB %6d B/anchor  (budget %d MB)\n' \
        "$label" "$(basename "$file")" "$wall" "$user" $((kb / 1024)) \
        $(( (kb * 1024 - size) / anchors )) $((budget / 1024))
    LAST_WALL=$wall
}

echo "qvhost: $qv ($(nproc) cores, $(uname -m))"
printf '%-34s %-22s %10s %10s %11s %15s\n' run drawing wall user peak "(peak-file)/anchor"
out="$work/out.svg"

small=$(drawing 10000 20)
row "round trip (--cancel)" "$small" 200000 "$qv" apply angulon "$small" -o "$out" --cancel
cancel=$LAST_WALL
row "angulon --preset \"Inout 1\"" "$small" 200000 \
    "$qv" apply angulon "$small" -o "$out" --preset "Inout 1"
inout=$LAST_WALL
for f in puffora wedgery fissura; do
    row "$f (defaults)" "$small" 200000 "$qv" apply $f "$small" -o "$out"
done

big=$(drawing 1000 1000)
row "round trip (--cancel)" "$big" 1000000 "$qv" apply angulon "$big" -o "$out" --cancel
row "angulon --preset \"Inout 1\"" "$big" 1000000 \
    "$qv" apply angulon "$big" -o "$out" --preset "Inout 1"

if [[ $quick == 0 ]]; then
    echo
    echo "growth (paths of 1,000 anchors):"
    for n in 100 500 1000 2000 4000; do
        f=$(drawing $n 1000)
        row "round trip (--cancel)" "$f" $((n * 1000)) "$qv" apply angulon "$f" -o "$out" --cancel
        row "angulon --preset \"Inout 1\"" "$f" $((n * 1000)) \
            "$qv" apply angulon "$f" -o "$out" --preset "Inout 1"
    done
fi

echo
jitter=""
for d in /usr/share/inkscape/extensions /usr/local/share/inkscape/extensions; do
    [[ -f $d/jitternodes.py ]] && jitter=$d/jitternodes.py
done
if [[ -z $jitter ]] || ! command -v inkscape >/dev/null; then
    echo "Inkscape's Jitter nodes extension is not installed: comparison skipped."
    exit 0
fi
# Inkscape runs its extensions on the system's Python, with the modules its package
# recommends (python3-lxml, python3-numpy, python3-cssselect, python3-tinycss2, ...).
python=/usr/bin/python3
if ! (cd "$(dirname "$jitter")" && "$python" -c 'import inkex' 2>/dev/null); then
    echo "Inkscape's extensions do not start on $python (apt-get install inkscape with its" \
         "recommended packages): comparison skipped."
    exit 0
fi
(
    cd "$(dirname "$jitter")"
    row "Jitter nodes" "$small" 200000 "$python" "$jitter" --radiusx=10 --radiusy=10 --end=true \
        --ctrl=false --dist=Uniform --id=//svg:path "$small"
    awk -v j="$LAST_WALL" -v a="$inout" -v c="$cancel" 'BEGIN {
        printf "Jitter nodes / angulon \"Inout 1\": %.1f x;  Jitter nodes / round trip: %.1f x\n",
               j / a, j / c }'
)
