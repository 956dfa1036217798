#!/usr/bin/env bash
# The window's responsiveness: for each case, the longest stall of the window's event loop (the
# largest gap between ticks of a 5 ms timer on the window thread; target at most 50 ms), the case's
# wall time and the process's peak memory; the stop case also the time from the click on Stop to the
# last rename (target at most 100 ms) and the renames made after the click, each as the median of the
# rounds. Usage: bench/window_responsiveness.sh [rounds] [CASE...]
# BUILD_DIR chooses the build folder (default: build). Everything is written under a fresh
# temporary folder, HOME included.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bench_setup bench_window
program="$build/bench/bench_window"
[ -x "$program" ] || program="$build/bin/bench_window"
rounds="${1:-7}"
shift || true
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
    mapfile -t cases < <(HOME="$work" "$program" --list | cut -f1)
fi
# "median M, min A, max B" of the numbers given one per line.
spread() {
    local sorted=($(sort -g))
    local n=${#sorted[@]}
    echo "median ${sorted[$((n / 2))]}, min ${sorted[0]}, max ${sorted[$((n - 1))]}"
}
for name in "${cases[@]}"; do
    stalls=()
    ratios=()
    stops=()
    late=()
    for ((round = 1; round <= rounds; round++)); do
        out="$(HOME="$work" XDG_CACHE_HOME="$work/.cache" TMPDIR="$work" QT_QPA_PLATFORM=offscreen "$program" "$name")"
        [ "$round" -eq 1 ] && echo "$out"
        stalls+=("$(echo "$out" | sed -n 's/.*longest stall: \([0-9.]*\) ms/\1/p')")
        # A case that times itself against a reference reports "... ratio: R" (lower is better).
        ratio="$(echo "$out" | sed -n 's/.* ratio: \([0-9.]*\)$/\1/p')"
        [ -n "$ratio" ] && ratios+=("$ratio")
        # The stop case: time from the click on Stop to the last rename, and renames after the click.
        stop="$(echo "$out" | sed -n 's/.*click to last rename: \([0-9.]*\) ms/\1/p')"
        [ -n "$stop" ] && stops+=("$stop")
        after="$(echo "$out" | sed -n 's/.*renames after the click: \([0-9]*\)$/\1/p')"
        [ -n "$after" ] && late+=("$after")
    done
    echo "  $name longest stall over $rounds rounds (ms): $(printf '%s\n' "${stalls[@]}" | spread)" \
        "(target at most 50 ms)"
    if [ ${#ratios[@]} -gt 0 ]; then
        echo "  $name time ratio against its reference over ${#ratios[@]} rounds:" \
            "$(printf '%s\n' "${ratios[@]}" | spread) (target at most 1.1)"
    fi
    if [ ${#stops[@]} -gt 0 ]; then
        echo "  $name click on Stop to last rename over ${#stops[@]} rounds (ms):" \
            "$(printf '%s\n' "${stops[@]}" | spread) (target at most 100 ms)"
        echo "  $name renames after the click over ${#late[@]} rounds: $(printf '%s\n' "${late[@]}" | spread)"
    fi
done
