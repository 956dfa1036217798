#!/usr/bin/env bash
# Metadata reading of the ExifTool client against one single `exiftool -csv` process reading the
# same sixteen tags over the same 2,000 stamped JPEGs, several rounds in one run; prints the median
# ratio (target: at most 1.0). Usage: bench/metadata.sh [files] [rounds] [--strict]
# BUILD_DIR chooses the build folder (default: build). Everything is written under a fresh
# temporary folder, HOME included.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLAMORINE_WERROR=ON >/dev/null
fi
cmake --build "$build" --target bench_metadata -j2 >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/vellamorine-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
program="$build/bench/bench_metadata"
[ -x "$program" ] || program="$build/bin/bench_metadata"
HOME="$work" TMPDIR="$work" QT_QPA_PLATFORM=offscreen "$program" "${1:-2000}" "${2:-5}" ${3:+"$3"}
