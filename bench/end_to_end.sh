#!/usr/bin/env bash
# `vellamorine-cli rename --yes` (preview, plan, undo log, rename) against ExifTool's own one-pass
# rename of a copy of the same folder of stamped JPEGs, several rounds in one run; prints the median,
# minimum and maximum ratio (target: median at most 0.5). Usage: bench/end_to_end.sh [files] [rounds]
# BUILD_DIR chooses the build folder (default: build). Everything is written under a fresh temporary
# folder, HOME included.
set -euo pipefail
source "$(dirname "$0")/common.sh"
files="${1:-2000}"
rounds="${2:-7}"
bench_setup vellamorine-cli
cli="$build/bin/vellamorine-cli"

stamp_jpegs end_to_end "$files"

now() { date +%s.%N; }
printf 'load average at the start: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
ratios=()
for round in $(seq 1 "$rounds"); do
    rm -rf "$work/ours" "$work/theirs"
    cp -a "$work/fixture" "$work/ours"
    cp -a "$work/fixture" "$work/theirs"
    sync

    t0=$(now)
    "$cli" rename --yes "$work/ours" >/dev/null 2>"$work/ours.err" || { cat "$work/ours.err" >&2; exit 1; }
    t1=$(now)
    exiftool -q '-FileName<DateTimeOriginal' -d '%Y-%m-%d___%H.%M.%S%%-c.%%e' "$work/theirs" >/dev/null
    t2=$(now)

    ours=$(awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}')
    theirs=$(awk -v a="$t1" -v b="$t2" 'BEGIN {print b - a}')
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN {print a / b}')
    renamed=$(find "$work/ours" -name '2023-*' | wc -l)
    [ "$renamed" -eq "$files" ] || { echo "end_to_end: only $renamed of $files files renamed" >&2; exit 1; }
    printf 'round %d: vellamorine-cli %.2f s, exiftool rename %.2f s, ratio %.3f\n' "$round" "$ours" "$theirs" "$ratio"
    ratios+=("$ratio")
done
sorted=$(printf '%s\n' "${ratios[@]}" | sort -g)
median=$(echo "$sorted" | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}')
printf 'files: %d, rounds: %d, median ratio (vellamorine-cli / exiftool rename): %.3f (min %.3f, max %.3f, target <= 0.5)\n' \
    "$files" "$rounds" "$median" "$(echo "$sorted" | head -n1)" "$(echo "$sorted" | tail -n1)"
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
