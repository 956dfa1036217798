#!/usr/bin/env bash
# Memory and time of large undo logs: a log of SIZE_MB megabytes (default 200) in the recovery folder
# whose steps name files that are no longer there. Measures, with /usr/bin/time, `vellamorine-cli
# history` (it lists the run from a stream of the log) and `vellamorine-cli undo --latest` (it must say
# early that nothing can be undone), each against `history` over an empty recovery folder in the same
# run. Target: each at most 8 MB above that reference, whatever the log's size.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bench_setup vellamorine-cli
size_mb="${SIZE_MB:-200}"
mkdir -p "$work/home/vellamorine_recovery" "$work/empty/vellamorine_recovery"
log="$work/home/vellamorine_recovery/rename_undo_20240501_093015.jsonl"
python3 - "$log" "$size_mb" <<'PY'
import sys
path, size_mb = sys.argv[1], int(sys.argv[2])
limit = size_mb * 1024 * 1024
written = 0
i = 0
with open(path, "w", encoding="utf-8") as out:
    out.write('{"type": "run", "started": "2024-05-01T09:30:15.000Z"}\n')
    while written < limit:
        folder = "/home/someone/Pictures/2024/20240501___Trip to the sea/day %d" % (i // 500)
        old = "%s/IMG_%06d.JPG" % (folder, i)
        new = "%s/2024-05-01___%05d___Trip_to_the_sea___09.30.%02d__IMG_%06d.JPG" % (folder, i % 100000, i % 60, i)
        line = '{"type": "rename", "old": "%s", "new": "%s", "dev": 2049, "ino": %d}\n' % (old, new, 1000000 + i)
        out.write(line)
        written += len(line)
        i += 1
    out.write('{"error_count": 0, "rolled_back": false, "ops_count": %d, "type": "meta"}\n' % i)
PY
measure() { # HOME, then the tool's arguments: "peak_kb wall"
    local home="$1"
    shift
    local stats
    stats="$(HOME="$home" TMPDIR="$work" /usr/bin/time -v "$build/bin/vellamorine-cli" "$@" 2>&1 >/dev/null || true)"
    echo "$(awk -F': ' '/Maximum resident set size/ {print $2}' <<<"$stats") $(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' <<<"$stats")"
}
read -r ref_kb ref_wall < <(measure "$work/empty" history)
read -r history_kb history_wall < <(measure "$work/home" history)
read -r undo_kb undo_wall < <(measure "$work/home" undo --latest --yes)
log_mb="$(( $(stat -c %s "$log") / 1024 / 1024 ))"
awk -v ref="$ref_kb" -v h="$history_kb" -v u="$undo_kb" -v size="$log_mb" -v hw="$history_wall" -v uw="$undo_wall" 'BEGIN {
    printf "undo_log_memory: log %d MB; empty history %.1f MB; history %.1f MB (+%.1f, wall %s); undo --latest %.1f MB (+%.1f, wall %s); target +8 MB\n",
           size, ref / 1024, h / 1024, (h - ref) / 1024, hw, u / 1024, (u - ref) / 1024, uw
    exit (h - ref <= 8192 && u - ref <= 8192) ? 0 : 1
}'
