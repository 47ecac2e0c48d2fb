#!/usr/bin/env bash
# Runs fuzz targets built by scripts/build-fuzz.sh, one after the other:
#
#   scripts/fuzz.sh [--build DIR] [--seconds N] [TARGET...]
#
# TARGET is a name from fuzz/CMakeLists.txt (svg_import_fuzzer, block_angulon_fuzzer, ...);
# none: every target. Each first replays the inputs that once failed (fuzz/regressions/
# TARGET/), then fuzzes for N seconds (default 60) from its corpus: the working corpus in
# DIR/fuzz-corpus/TARGET (kept between runs) and the seeds made from the test data. An
# input that crashes, hangs (10 s), leaks or trips a sanitizer is written to
# DIR/fuzz-artifacts/TARGET/ and the script fails; copy it into fuzz/regressions/TARGET/ to
# keep it as a regression case once it is mended.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=60
targets=()
while (($#)); do
    case $1 in
        --build) build=$(cd "$2" && pwd); shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
        *) targets+=("$1"); shift ;;
    esac
done
if ((${#targets[@]} == 0)); then
    for f in "$build"/fuzz/*_fuzzer; do targets+=("$(basename "$f")"); done
fi
((${#targets[@]})) || { echo "fuzz.sh: no fuzz targets in $build/fuzz (run scripts/build-fuzz.sh)" >&2; exit 2; }

# Seeds: the files of the test data each target reads.
seed() {
    local target=$1 dir=$2
    mkdir -p "$dir"
    case $target in
        svg_import_fuzzer)
            cp "$root"/tests/data/svg/corpus/*/*.svg "$root"/tests/data/cli/*.svg \
               "$root"/tests/data/robust/*.svg "$root"/examples/*.svg "$dir"/ ;;
        references_fuzzer)
            cp "$root"/fuzz/seeds/references/* "$dir"/ ;;
        path_data_fuzzer)
            # Every path's data and every transform of the SVG test files, one a file.
            local n=0
            grep -ohE '( d|transform)="[^"]*"' "$root"/tests/data/svg/corpus/*/*.svg \
                "$root"/examples/*.svg | sed -E 's/^[^"]*"//; s/"$//' | sort -u |
                while IFS= read -r line; do
                    n=$((n + 1)); printf '%s' "$line" > "$dir/path-$n"
                done ;;
        state_file_fuzzer|state_depth_fuzzer)
            cp "$root"/fuzz/seeds/state_file/* "$dir"/ ;;
        resources_fuzzer)
            cp "$build"/resources/*.res "$dir"/ ;;
        page_request_fuzzer)
            cp "$root"/fuzz/seeds/page_request/* "$dir"/ ;;
        block_*_fuzzer)
            local name=${target#block_}; name=${name%_fuzzer}
            cp "$root"/fuzz/seeds/block_"$name"/* "$dir"/ ;;
    esac
}

status=0
for target in "${targets[@]}"; do
    binary=$build/fuzz/$target
    [ -x "$binary" ] || { echo "fuzz.sh: $binary not built" >&2; status=1; continue; }
    corpus=$build/fuzz-corpus/$target
    seeds=$build/fuzz-seeds/$target
    artifacts=$build/fuzz-artifacts/$target
    regressions=$root/fuzz/regressions/$target
    rm -rf "$seeds"; seed "$target" "$seeds"
    mkdir -p "$corpus" "$artifacts"
    options=(-timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=2560 -print_final_stats=1
             -artifact_prefix="$artifacts/")
    [[ $target == svg_import_fuzzer || $target == references_fuzzer ]] &&
        options+=(-dict="$root/fuzz/svg.dict")
    [[ $target == page_request_fuzzer ]] && options+=(-dict="$root/fuzz/http.dict")
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
    log=$build/fuzz-artifacts/$target.log
    if [ -d "$regressions" ] && compgen -G "$regressions/*" >/dev/null; then
        if ! "$binary" "${options[@]}" "$regressions"/* >"$log" 2>&1; then
            echo "$target: an input of $regressions fails again (log: $log)" >&2
            status=1; continue
        fi
    fi
    if "$binary" "${options[@]}" -max_total_time="$seconds" "$corpus" "$seeds" >"$log" 2>&1; then
        stats=$(grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" |
                tr '\n' ' ')
        echo "$target: ${seconds}s, no failure; corpus $(ls "$corpus" | wc -l) files; $stats"
    else
        echo "$target: FAILED (log: $log; inputs in $artifacts)" >&2
        grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -5 >&2
        status=1
    fi
done
exit $status
