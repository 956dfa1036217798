#!/usr/bin/env bash
# The metadata cache, measured with vellamorine-cli over a folder of stamped JPEGs, several rounds in
# one run, each round with an empty cache of its own:
#   second   a second `preview` of the unchanged folder against the first (target: at most 0.05)
#   second_et  the same second `preview` against a first one that reads every file with ExifTool
#            (`--exiftool-only`), the first preview that target was set against
#   rename   `rename --yes` right after a `preview` of the same folder against ExifTool's own rename of
#            a copy (target: at most 0.15)
#   cold     a first `preview` with the cache on against one with `--no-cache` (target: at most 1.05)
# Prints each round and the median, minimum and maximum of each ratio.
# Usage: bench/metadata_cache.sh [files] [rounds]; BUILD_DIR chooses the build folder (default: build).
# Everything is written under a fresh temporary folder, HOME and the cache folder included.
set -euo pipefail
source "$(dirname "$0")/common.sh"
files="${1:-2000}"
rounds="${2:-7}"
bench_setup vellamorine-cli
cli="$build/bin/vellamorine-cli"

stamp_jpegs metadata_cache "$files"

printf 'files: %d, rounds: %d, load average at the start: %s\n' "$files" "$rounds" "$(cut -d' ' -f1-3 /proc/loadavg)"
second=() second_et=() rename=() cold=()
for round in $(seq 1 "$rounds"); do
    # A second preview of the same folder against the first.
    second_preview metadata_cache
    second+=("$(ratio "$second_s" "$first_s")")
    second_et+=("$(ratio "$second_s" "$exiftool_first_s")")

    # A rename right after a preview against ExifTool's own rename of a copy.
    rm -rf "$work/ours" "$work/theirs"
    cp -a "$work/fixture" "$work/ours"
    cp -a "$work/fixture" "$work/theirs"
    sync
    fresh_cache
    timed "$cli" preview "$work/ours" >/dev/null
    ours_s=$(timed "$cli" rename --yes "$work/ours")
    t0=$(now)
    exiftool -q '-FileName<DateTimeOriginal' -d '%Y-%m-%d___%H.%M.%S%%-c.%%e' "$work/theirs" >/dev/null
    theirs_s=$(awk -v a="$t0" -v b="$(now)" 'BEGIN {print b - a}')
    renamed=$(find "$work/ours" -name '2023-*' | wc -l)
    [ "$renamed" -eq "$files" ] || { echo "metadata_cache: only $renamed of $files files renamed" >&2; exit 1; }
    rename+=("$(ratio "$ours_s" "$theirs_s")")

    # A cold preview with the cache on against one without it, in alternating order.
    fresh_cache
    if [ $((round % 2)) -eq 1 ]; then
        on_s=$(timed "$cli" preview "$work/fixture")
        off_s=$(timed "$cli" preview --no-cache "$work/fixture")
    else
        off_s=$(timed "$cli" preview --no-cache "$work/fixture")
        on_s=$(timed "$cli" preview "$work/fixture")
    fi
    cold+=("$(ratio "$on_s" "$off_s")")

    printf 'round %d: preview %.2f s then %.2f s (first with ExifTool only %.2f s); rename after preview %.2f s, exiftool rename %.2f s; cold on %.2f s, off %.2f s\n' \
        "$round" "$first_s" "$second_s" "$exiftool_first_s" "$ours_s" "$theirs_s" "$on_s" "$off_s"
done
summary second '<= 0.05' "${second[@]}"
summary second_et '<= 0.05' "${second_et[@]}"
summary rename '<= 0.15' "${rename[@]}"
summary cold '<= 1.05' "${cold[@]}"
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
