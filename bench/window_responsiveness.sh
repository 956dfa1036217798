#!/usr/bin/env bash
# The window's responsiveness: for each case, the longest stall of the window's event loop (the
# largest gap between ticks of a 5 ms timer on the window thread; target at most 50 ms), the case's
# wall time and the process's peak memory. Usage: bench/window_responsiveness.sh [rounds] [CASE...]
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
for name in "${cases[@]}"; do
    stalls=()
    for ((round = 1; round <= rounds; round++)); do
        out="$(HOME="$work" TMPDIR="$work" QT_QPA_PLATFORM=offscreen "$program" "$name")"
        [ "$round" -eq 1 ] && echo "$out"
        stalls+=("$(echo "$out" | sed -n 's/.*longest stall: \([0-9.]*\) ms/\1/p')")
    done
    sorted=($(printf '%s\n' "${stalls[@]}" | sort -g))
    echo "  $name longest stall over $rounds rounds: median ${sorted[$((rounds / 2))]} ms," \
        "min ${sorted[0]} ms, max ${sorted[$((rounds - 1))]} ms (target at most 50 ms)"
done
