#!/usr/bin/env bash
# Metadata reading of the ExifTool client, with ExifTool kept running between batches, against one
# single `exiftool -csv` process reading the same sixteen tags over the same 2,000 stamped JPEGs,
# several rounds in one run; prints the median, minimum and maximum ratio (target: median at most
# 0.6) and, beside it, the ratio with one process per batch; then the same for a mixed folder of
# raw files and JPEGs, and its cost per file against the JPEGs'.
# Usage: bench/metadata.sh [files] [rounds] [--strict]
# BUILD_DIR chooses the build folder (default: build). Everything is written under a fresh
# temporary folder, HOME included.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bench_setup bench_metadata
program="$build/bench/bench_metadata"
[ -x "$program" ] || program="$build/bin/bench_metadata"
HOME="$work" TMPDIR="$work" QT_QPA_PLATFORM=offscreen "$program" "${1:-2000}" "${2:-7}" ${3:+"$3"}
