#!/usr/bin/env bash
# Contact sheets of the fifteen envelope warps at bend +0.5 and -0.5 on a grid drawing:
#   examples/warp-sheet.sh [QVHOST] [OUTDIR]     (defaults: build/qvhost, examples/warps)
# writes OUTDIR/sheet.png (all fifteen styles) and style-NN.png (one style, +0.5 left,
# -0.5 right), and the sheet as qvhost saved it to out/warp-sheet.svg (open it in a browser). Each drawing holds only envelope records (the grid as the art, its
# outline as the envelope's shape, the warp's numbers); qvhost opens it and saves it again
# with --cancel, which draws the warps, and renders the PNG through librsvg. rsvg-convert
# (librsvg2-bin) then scales the sheet down to keep the file small.
set -euo pipefail
cd "$(dirname "$0")/.."
qvhost=${1:-build/qvhost}
out=${2:-examples/warps}
if [[ ! -x $qvhost ]]; then
    echo "warp-sheet.sh: $qvhost not found: build first (scripts/build.sh)" >&2
    exit 1
fi
command -v rsvg-convert >/dev/null || {
    echo "warp-sheet.sh: rsvg-convert not found: scripts/install-deps.sh installs it" >&2
    exit 1
}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

names=("Arc" "Arc lower" "Arc upper" "Arch" "Bulge" "Shell lower" "Shell upper" "Flag" "Wave"
    "Fish" "Rise" "Fisheye" "Inflate" "Squeeze" "Twist")

# One cell: an envelope of style $1 and bend $2 holding the grid drawing at ($3, $4), and its
# caption.
cell() {
    local style=$1 bend=$2 x=$3 y=$4 name=${names[$(($1 - 1))]}
    local gx=$((x + 20)) gy=$((y + 35)) w=100 h=60
    local outline="M $gx,$gy h $w v $h h -$w Z"
    printf '  <text x="%d" y="%d" font-family="sans-serif" font-size="10" fill="#333">%d %s, bend %s</text>\n' \
        "$((x + 20))" "$((y + 16))" "$style" "$name" "$bend"
    printf '  <g data-qv-envelope="1" data-qv-warp-style="%d" data-qv-warp-bend="%s" data-qv-warp-horizontal="0" data-qv-warp-vertical="0" data-qv-warp-rotate90="0" data-qv-envelope-fidelity="50" data-qv-envelope-flags="0">\n' \
        "$style" "$bend"
    printf '    <g data-qv-role="envelope-shape" style="display:none"><path d="%s"/></g>\n' "$outline"
    printf '    <path d="%s" style="fill:#fdf0c8;stroke:#5a4a2a;stroke-width:1.2"/>\n' "$outline"
    local k
    for k in 1 2 3 4 5 6 7 8 9; do
        printf '    <path d="M %d,%d v %d" style="fill:none;stroke:#a08c60;stroke-width:0.6"/>\n' \
            "$((gx + 10 * k))" "$gy" "$h"
    done
    for k in 1 2 3 4 5; do
        printf '    <path d="M %d,%d h %d" style="fill:none;stroke:#a08c60;stroke-width:0.6"/>\n' \
            "$gx" "$((gy + 10 * k))" "$w"
    done
    printf '    <path d="M %d,%d a 18,18 0 1 0 36,0 a 18,18 0 1 0 -36,0 Z" style="fill:#3a86c8;fill-opacity:0.7;stroke:#1d4f7a"/>\n' \
        "$((gx + 32))" "$((gy + 30))"
    printf '  </g>\n'
}

# A drawing of the cells given as "style bend" pairs, $1 columns, to $2 (a frame path around
# it gives qvhost a path to select).
drawing() {
    local columns=$1 file=$2
    shift 2
    local n=$# rows width height i=0
    rows=$(((n + columns - 1) / columns))
    width=$((columns * 150 + 10)) height=$((rows * 110 + 10))
    {
        printf '<?xml version="1.0" encoding="UTF-8"?>\n'
        printf '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n' \
            "$width" "$height" "$width" "$height"
        printf '  <path id="frame" d="M 1,1 H %d V %d H 1 Z" style="fill:#ffffff;stroke:#cccccc"/>\n' \
            "$((width - 1))" "$((height - 1))"
        for pair in "$@"; do
            read -r style bend <<<"$pair"
            cell "$style" "$bend" $((5 + (i % columns) * 150)) $((5 + (i / columns) * 110))
            i=$((i + 1))
        done
        printf '</svg>\n'
    } >"$file"
}

render() {
    local source=$1 stem=$2 width=$3
    "$qvhost" apply angulon "$source" -o "$tmp/$stem.svg" --png "$tmp/$stem-full.png" --cancel
    rsvg-convert -w "$width" "$tmp/$stem.svg" -o "$out/$stem.png"
}

pairs=()
for s in $(seq 1 15); do pairs+=("$s 0.5" "$s -0.5"); done
drawing 6 "$tmp/sheet-in.svg" "${pairs[@]}"
render "$tmp/sheet-in.svg" sheet 760
mkdir -p out
cp "$tmp/sheet.svg" out/warp-sheet.svg
for s in $(seq 1 15); do
    stem=$(printf 'style-%02d' "$s")
    drawing 2 "$tmp/$stem-in.svg" "$s 0.5" "$s -0.5"
    render "$tmp/$stem-in.svg" "$stem" 260
done
echo "Wrote $out/sheet.png, $out/style-01.png .. style-15.png and out/warp-sheet.svg"
