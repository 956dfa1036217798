#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a number of seconds each, starting from the seeds in
# fuzz/corpus/<target>/ (left unchanged: new inputs go to the build folder). Stops at the first crash
# and names the input that caused it.
set -euo pipefail
build="${1:?usage: run-fuzz.sh BUILD_DIR SECONDS}"
seconds="${2:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
status=0
mkdir -p "$build/fuzz-home"
for binary in "$build"/fuzz-bin/fuzz_*; do
    target="$(basename "$binary")"
    work="$build/fuzz-corpus/$target"
    artifacts="$build/fuzz-artifacts/$target/"
    mkdir -p "$work" "$artifacts"
    seeds="$root/fuzz/corpus/$target"
    [ -d "$seeds" ] || seeds=""
    log="$build/fuzz-artifacts/$target.log"
    echo "== $target: $seconds s"
    if HOME="$build/fuzz-home" ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
        "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts" \
        "$work" $seeds >"$log" 2>&1; then
        executed=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
        echo "   no crash; inputs executed: ${executed:-?}; corpus: $(ls "$work" | wc -l) inputs"
    else
        echo "   CRASH; see $log and $artifacts" >&2
        tail -n 30 "$log" >&2
        status=1
    fi
done
exit $status
