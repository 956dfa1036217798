#!/usr/bin/env bash
# Preview, rename with the cached plan and undo of a folder of stamped JPEGs (default 2,000) through
# the worker; fails unless every file was renamed and every original name came back.
# Usage: bench/worker_roundtrip.sh [files]. BUILD_DIR chooses the build folder (default: build).
set -euo pipefail
source "$(dirname "$0")/common.sh"
bench_setup bench_worker
HOME="$work" TMPDIR="$work" QT_QPA_PLATFORM=offscreen "$build/bench/bench_worker" "${1:-2000}"
