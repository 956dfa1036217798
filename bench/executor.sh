#!/usr/bin/env bash
# The rename engine against a plain loop of rename() calls, 10,000 files (1,000 two-file swaps)
# and 20,000 files for the linearity check. Usage: bench/executor.sh [files]
# BUILD_DIR chooses the build folder (default: build). Everything is written under a fresh
# temporary folder, HOME included.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLAMORINE_WERROR=ON >/dev/null
fi
cmake --build "$build" --target bench_executor -j2 >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/vellamorine-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
program="$build/bench/bench_executor"
[ -x "$program" ] || program="$build/bin/bench_executor"
HOME="$work" TMPDIR="$work" "$program" "${1:-10000}"
