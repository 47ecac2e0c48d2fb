#!/usr/bin/env bash
# Runs a fixed set of qvhost commands and keeps every output, so that the outputs of two
# builds can be compared byte for byte: speed work must not change a single byte.
#
# usage: bench/output-check.sh [--large] QVHOST OUTDIR
#   --large   also the 10,000 x 20 drawing and a drawing of rotated and scaled groups
#
#   bench/output-check.sh old/qvhost /tmp/out-old
#   bench/output-check.sh build/qvhost /tmp/out-new
#   diff -r /tmp/out-old /tmp/out-new && echo same
#
# The runs: a Cancel round trip of every corpus file; every filter on the example and the
# command line's drawings with each preset, Tumble and Shuffle. Each run keeps its SVG,
# standard output, standard error (with the output's folder written as OUT) and exit code.
# OUTDIR is emptied first, so it must be new, empty or an earlier run's. The large drawings
# are made once in $QV_BENCH_DIR (default /tmp/qv-apply-bench), as bench/apply-bench.sh does.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
large=0
if [[ ${1:-} == --large ]]; then large=1; shift; fi
[[ $# == 2 ]] || { sed -n '2,16p' "$0" >&2; exit 2; }
qv=$(realpath "$1")
out=$2
[[ -x $qv ]] || { echo "output-check: no qvhost at $qv" >&2; exit 2; }
# Only a folder this script made is emptied: a mistyped OUTDIR must not lose anything.
marker=.output-check
if [[ -e $out ]] && [[ -n $(ls -A "$out") ]] && [[ ! -f $out/$marker ]]; then
    echo "output-check: $out holds files of its own; give a new or empty folder" >&2
    exit 2
fi
rm -rf "$out"
mkdir -p "$out"
touch "$out/$marker"
out=$(realpath "$out")

run() {  # name args...
    local name=$1
    shift
    local rc=0
    "$qv" "$@" >"$out/$name.stdout" 2>"$out/$name.stderr" || rc=$?
    echo "$rc" >"$out/$name.rc"
    sed -i "s|$out|OUT|g" "$out/$name.stderr" "$out/$name.stdout"
}

while IFS= read -r f; do
    name=corpus-$(basename "$(dirname "$f")")-$(basename "$f" .svg)
    run "$name" apply angulon "$f" -o "$out/$name.svg" --cancel
done < <(find "$root/tests/data/svg/corpus" -name '*.svg' | sort)

presets() {  # filter -> the entries of its presets popup, one a line
    "$qv" describe "$1" | awk '
        /^  [0-9]+  popup/ { n++; next }
        n == 1 && /^      [* ] [0-9]+: "/ { sub(/^[^"]*"/, ""); sub(/"$/, ""); print; next }
        n == 1 && !/^      / { exit }'
}

drawings=("$root/examples/shapes.svg" "$root"/tests/data/cli/*.svg)
for filter in puffora wedgery fissura angulon; do
    mapfile -t names < <(presets "$filter")
    for d in "${drawings[@]}"; do
        base=$filter-$(basename "$d" .svg)
        for i in "${!names[@]}"; do
            run "$base-preset$i" apply "$filter" "$d" -o "$out/$base-preset$i.svg" \
                --preset "${names[$i]}"
        done
        run "$base-tumble" apply "$filter" "$d" -o "$out/$base-tumble.svg" --press Tumble --seed 7
        run "$base-shuffle" apply "$filter" "$d" -o "$out/$base-shuffle.svg" --press Shuffle --seed 9
    done
done

if ((large)); then
    drawings=${QV_BENCH_DIR:-/tmp/qv-apply-bench}
    mkdir -p "$drawings"
    rings=$drawings/rings-10000x20.svg
    [[ -s $rings ]] || python3 "$here/make-drawing.py" 10000 20 "$rings"
    groups=$drawings/groups.svg
    [[ -s $groups ]] || python3 - "$groups" <<'EOF'
import random, sys
rnd = random.Random(5)
with open(sys.argv[1], "w") as f:
    f.write('<svg xmlns="http://www.w3.org/2000/svg" width="800" height="800" viewBox="0 0 800 800">\n')
    for g in range(60):
        f.write('<g transform="translate(%.2f %.2f) rotate(%.1f) scale(%.3f %.3f)">\n' % (
            rnd.uniform(0, 800), rnd.uniform(0, 800), rnd.uniform(-180, 180),
            rnd.uniform(0.3, 2), rnd.uniform(0.3, 2)))
        for p in range(40):
            x, y = rnd.uniform(-50, 50), rnd.uniform(-50, 50)
            d = ["M%.3f %.3f" % (x, y)]
            for s in range(rnd.randint(3, 12)):
                k = rnd.choice("clqsahv")
                r = lambda: "%.3f" % rnd.uniform(-20, 20)
                if k == "c": d.append("c%s %s %s %s %s %s" % tuple(r() for _ in range(6)))
                elif k == "l": d.append("l%s %s" % (r(), r()))
                elif k == "q": d.append("q%s %s %s %s" % tuple(r() for _ in range(4)))
                elif k == "s": d.append("s%s %s %s %s" % tuple(r() for _ in range(4)))
                elif k == "a": d.append("a8 5 30 %d %d %s %s" % (rnd.randint(0, 1), rnd.randint(0, 1), r(), r()))
                elif k == "h": d.append("h" + r())
                else: d.append("v" + r())
            if rnd.random() < 0.6: d.append("z")
            f.write('<path d="%s" fill="#%06x" stroke="#000" stroke-width="%.2f"/>\n' % (
                " ".join(d), rnd.randrange(1 << 24), rnd.uniform(0.1, 2)))
        f.write('</g>\n')
    f.write('</svg>\n')
EOF
    for d in "$rings" "$groups"; do
        base=large-$(basename "$d" .svg)
        run "$base-cancel" apply angulon "$d" -o "$out/$base-cancel.svg" --cancel
        run "$base-inout1" apply angulon "$d" -o "$out/$base-inout1.svg" --preset "Inout 1"
        for filter in puffora wedgery fissura angulon; do
            run "$base-$filter" apply "$filter" "$d" -o "$out/$base-$filter.svg"
            run "$base-$filter-tumble" apply "$filter" "$d" -o "$out/$base-$filter-tumble.svg" \
                --press Tumble --seed 3
        done
    done
fi
echo "output-check: $(find "$out" -name '*.rc' | wc -l) runs in $out" >&2
