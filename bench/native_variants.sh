#!/usr/bin/env bash
# The native still reader against ExifTool over many generated variants of camera files (the test
# suite runs a few hundred of one seed; this runs more, over several seeds). Not a timing: it
# reports, per seed, how many variants the native reader answered and fails on the first seed whose
# answers differ from ExifTool's records (the test prints each variant's recipe, so one file
# reproduces it).
# Usage: bench/native_variants.sh [variants per seed] [seeds]   (default: 2000 variants, 5 seeds)
# BUILD_DIR chooses the build folder (default: build). Everything is written under a fresh temporary
# folder, HOME and the cache folder included.
set -euo pipefail
source "$(dirname "$0")/common.sh"
variants="${1:-2000}"
seeds="${2:-5}"
bench_setup test_native_still_variants
export HOME="$work/home" TMPDIR="$work"
mkdir -p "$HOME"
program="$(find "$build" -name test_native_still_variants -type f -perm -u+x | head -n 1)"
[ -n "$program" ] || { echo "native_variants: test_native_still_variants not built" >&2; exit 1; }
status=0
for seed in $(seq 1 "$seeds"); do
    # Thousands of variants take longer than Qt Test's limit for one test function.
    if QTEST_FUNCTION_TIMEOUT=86400000 VELLAMORINE_VARIANTS="$variants" VELLAMORINE_VARIANT_SEED="$seed" QT_QPA_PLATFORM=offscreen \
        "$program" variants_agree_or_defer >"$work/seed.log" 2>&1; then
        echo "seed $seed: $(grep -o '[0-9]* of [0-9]* variants answered natively' "$work/seed.log")"
    else
        echo "seed $seed: answers differ from ExifTool's:"
        grep -A40 'FAIL' "$work/seed.log" | head -n 60
        status=1
    fi
done
exit "$status"
