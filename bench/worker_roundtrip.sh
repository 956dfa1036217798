#!/usr/bin/env bash
# Preview, rename with the cached plan and undo of a folder of stamped JPEGs (default 2,000) through
# the worker; fails unless every file was renamed and every original name came back.
# Usage: bench/worker_roundtrip.sh [files]. BUILD_DIR chooses the build folder (default: build).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLAMORINE_WERROR=ON >/dev/null
fi
cmake --build "$build" --target bench_worker -j2 >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/vellamorine-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
HOME="$work" TMPDIR="$work" QT_QPA_PLATFORM=offscreen "$build/bench/bench_worker" "${1:-2000}"
