#!/usr/bin/env bash
# Times whole `qvhost apply` runs on generated drawings and prints wall time, processor time and
# peak memory of each. On the 10,000 x 20 drawing the round trip runs side by side with
# other tools on the same file: svgo without plugins (a pure parse and write), Inkscape's
# plain-SVG export and, when it is installed, Inkscape's Jitter nodes extension. Those runs
# take turns, one of each per round, so that a change in the machine's load falls on all of
# them alike, and each row shows the median of the rounds. Besides wall time each row shows
# the processor time (user + system, all threads), which other work on a busy machine
# stretches less; the ratios are given for both.
#
# usage: bench/apply-bench.sh [--quick] [--runs N] [QVHOST]     (QVHOST: build/qvhost)
#   --quick   only the 10,000 x 20 and 1,000 x 1,000 drawings (no growth table)
#   --runs N  rounds on the 10,000 x 20 drawing (default 7); the 1,000 x 1,000 drawing gets
#             up to 3, the growth table one run per row
#
# Drawings go to $QV_BENCH_DIR (default: a folder under /tmp), made once by
# bench/make-drawing.py; they are deterministic, so runs on other machines compare. svgo is
# installed into bench/node_modules from bench/package-lock.json (`npm ci`) on first use.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
quick=0
runs=7
while [[ $# -gt 0 ]]; do
    case $1 in
        --quick) quick=1; shift ;;
        --runs)
            [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "apply-bench: --runs needs a count" >&2; exit 2; }
            runs=$2; shift 2 ;;
        -*) echo "apply-bench: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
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

# The rows of a table: label, drawing, anchors and command (shell-quoted) of each.
labels=() files=() counts=() commands=()
add() {  # label file anchors command...
    labels+=("$1") files+=("$2") counts+=("$3")
    shift 3
    commands+=("$(printf '%q ' "$@")")
}

# Runs every row `rounds` times, one run of each row per round, then prints each row with
# the median wall and processor time of its runs and the largest peak. Sets WALL[label] and
# CPU[label] to the medians of each row that never failed.
declare -A WALL CPU
measure() {  # rounds
    local rounds=$1 n=${#labels[@]} i r log="$work/time.log"
    local -a walls cpus peaks failed
    for ((i = 0; i < n; i++)); do walls[i]="" cpus[i]="" peaks[i]=0 failed[i]=""; done
    for ((r = 0; r < rounds; r++)); do
        for ((i = 0; i < n; i++)); do
            [[ -n ${failed[i]} ]] && continue
            if ! eval "/usr/bin/time -f '%e %U %S %M' -o '$log' ${commands[i]}" \
                >/dev/null 2>"$work/run.err"; then
                failed[i]=$(tail -1 "$work/run.err")
                continue
            fi
            local wall user sys kb
            read -r wall user sys kb <"$log"
            walls[i]+="$wall " cpus[i]+="$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') "
            ((kb > peaks[i])) && peaks[i]=$kb
        done
    done
    for ((i = 0; i < n; i++)); do
        local file=${files[i]} name
        name=$(basename "$file")
        if [[ -n ${failed[i]} ]]; then
            printf '%-34s %-22s  FAILED: %s\n' "${labels[i]}" "$name" "${failed[i]}"
            continue
        fi
        local wall cpu size kb=${peaks[i]} anchors=${counts[i]}
        wall=$(median ${walls[i]})
        cpu=$(median ${cpus[i]})
        size=$(stat -c %s "$file")
        # The memory budget: one and a half times the file and 100 bytes per anchor.
        local budget=$(((3 * size / 2 + 100 * anchors) / 1024))
        printf '%-34s %-22s %8.3f s %8.2f s %8d MB %6d B/anchor  (budget %d MB)\n' \
            "${labels[i]}" "$name" "$wall" "$cpu" $((kb / 1024)) \
            $(((kb * 1024 - size) / anchors)) $((budget / 1024))
        WALL[${labels[i]}]=$wall CPU[${labels[i]}]=$cpu
    done
    labels=() files=() counts=() commands=()
}

median() {  # numbers... -> the middle one (the lower middle of an even count)
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

ratio() {  # text numerator denominator goal
    local text=$1 a=${WALL[$2]:-} b=${WALL[$3]:-} ca=${CPU[$2]:-} cb=${CPU[$3]:-}
    [[ -n $a && -n $b ]] || return 0
    awk -v t="$text" -v a="$a" -v b="$b" -v ca="$ca" -v cb="$cb" -v g="$4" 'BEGIN {
        if (b <= 0) b = 0.005;  # /usr/bin/time reports hundredths
        if (cb <= 0) cb = 0.005
        printf "  %-40s wall %7.1f x   processor %7.1f x   (%s)\n", t, a / b, ca / cb, g }'
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "qvhost: $qv ($(nproc) cores, $(uname -m)); load average at start: $(load)"
printf '%-34s %-22s %10s %10s %11s %15s\n' run drawing wall processor peak "(peak-file)/anchor"
out="$work/out.svg"

# --- The 10,000 x 20 drawing, side by side with other tools ---------------------------------
small=$(drawing 10000 20)
add "round trip (--cancel)" "$small" 200000 "$qv" apply angulon "$small" -o "$out" --cancel
add "angulon --preset \"Inout 1\"" "$small" 200000 \
    "$qv" apply angulon "$small" -o "$out" --preset "Inout 1"
for f in angulon puffora wedgery fissura; do
    add "$f (defaults)" "$small" 200000 "$qv" apply $f "$small" -o "$out"
done

notes=()
svgo=$here/node_modules/.bin/svgo
if [[ ! -x $svgo ]] && command -v npm >/dev/null; then
    echo "apply-bench: installing svgo into $here/node_modules (npm ci)" >&2
    (cd "$here" && npm ci --no-audit --no-fund >/dev/null 2>"$work/npm.err") ||
        notes+=("svgo could not be installed: $(tail -1 "$work/npm.err")")
fi
if [[ -x $svgo ]] && command -v node >/dev/null; then
    # No plugins: svgo reads the file into its tree and writes it out again, nothing else.
    echo 'export default { plugins: [] };' >"$work/svgo.config.mjs"
    add "svgo, no plugins" "$small" 200000 \
        "$svgo" --quiet --config "$work/svgo.config.mjs" "$small" -o "$work/out-svgo.svg"
elif [[ ! -x $svgo ]]; then
    notes+=("svgo is not installed (needs npm): its row is left out.")
fi

if command -v inkscape >/dev/null; then
    # The command-line export needs no display.
    add "Inkscape --export-plain-svg" "$small" 200000 \
        inkscape "$small" --export-plain-svg --export-filename="$work/out-inkscape.svg"
else
    notes+=("Inkscape is not installed: its rows are left out.")
fi

jitter=""
for d in /usr/share/inkscape/extensions /usr/local/share/inkscape/extensions; do
    [[ -f $d/jitternodes.py ]] && jitter=$d/jitternodes.py
done
# Inkscape runs its extensions on the system's Python, with the modules its package
# recommends (python3-lxml, python3-numpy, python3-cssselect, python3-tinycss2, ...).
python=/usr/bin/python3
if [[ -z $jitter ]]; then
    notes+=("Inkscape's Jitter nodes extension is not installed: its row is left out.")
elif ! (cd "$(dirname "$jitter")" && "$python" -c 'import inkex' 2>/dev/null); then
    notes+=("Inkscape's extensions do not start on $python (apt-get install inkscape with its \
recommended packages): the Jitter nodes row is left out.")
else
    add "Jitter nodes" "$small" 200000 env -C "$(dirname "$jitter")" "$python" "$jitter" \
        --radiusx=10 --radiusy=10 --end=true --ctrl=false --dist=Uniform --id=//svg:path "$small"
fi

measure "$runs"
# The ratios of the medians above, printed after the tables.
rt="round trip (--cancel)"
ratios=$(
    ratio "svgo / round trip" "svgo, no plugins" "$rt" "goal: at least 100 x"
    ratio "Jitter nodes / round trip" "Jitter nodes" "$rt" "goal: at least 300 x"
    ratio "Inkscape plain-SVG export / round trip" "Inkscape --export-plain-svg" "$rt" "for comparison"
    ratio "angulon \"Inout 1\" / round trip" "angulon --preset \"Inout 1\"" "$rt" "goal: at most 1.5 x"
    for f in angulon puffora wedgery fissura; do
        ratio "$f (defaults) / round trip" "$f (defaults)" "$rt" "goal: at most 1.5 x"
    done
)

# --- The 1,000 x 1,000 drawing and the growth table -------------------------------------------
big=$(drawing 1000 1000)
add "round trip (--cancel)" "$big" 1000000 "$qv" apply angulon "$big" -o "$out" --cancel
add "angulon --preset \"Inout 1\"" "$big" 1000000 \
    "$qv" apply angulon "$big" -o "$out" --preset "Inout 1"
measure $((runs < 3 ? runs : 3))

if [[ $quick == 0 ]]; then
    echo
    echo "growth (paths of 1,000 anchors):"
    for n in 100 500 1000 2000 4000; do
        f=$(drawing $n 1000)
        add "round trip (--cancel)" "$f" $((n * 1000)) "$qv" apply angulon "$f" -o "$out" --cancel
        add "angulon --preset \"Inout 1\"" "$f" $((n * 1000)) \
            "$qv" apply angulon "$f" -o "$out" --preset "Inout 1"
    done
    measure 1
fi

echo
echo "load average at the end: $(load)"
for note in "${notes[@]}"; do echo "$note"; done
echo "ratios of the medians on $(basename "$small") ($runs rounds):"
echo "$ratios"
