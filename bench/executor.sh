#!/usr/bin/env bash
# The rename engine against a plain loop of rename() calls, 10,000 files (1,000 two-file swaps)
# and 20,000 files for the linearity check. Usage: bench/executor.sh [files]
# BUILD_DIR chooses the build folder (default: build). Everything is written under a fresh
# temporary folder, HOME included.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bench_setup bench_executor
program="$build/bench/bench_executor"
[ -x "$program" ] || program="$build/bin/bench_executor"
HOME="$work" TMPDIR="$work" "$program" "${1:-10000}"
