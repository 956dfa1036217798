#!/usr/bin/env bash
# Memory of reading a large undo log: `vellamorine-cli undo` of a log of SIZE_MB megabytes (default
# 200) whose run was rolled back, so the tool reads every step and has nothing to undo. Prints the
# peak resident memory against the steps' own size (their paths as the program holds them, two
# bytes a character); the target is at most 3 times.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bench_setup vellamorine-cli
size_mb="${SIZE_MB:-200}"
log="$work/rename_undo_20240501_093015.jsonl"
own_bytes="$(python3 - "$log" "$size_mb" <<'PY'
import sys
path, size_mb = sys.argv[1], int(sys.argv[2])
limit = size_mb * 1024 * 1024
own = 0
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
        own += 2 * (len(old) + len(new))
        i += 1
    out.write('{"error_count": 1, "rolled_back": true, "ops_count": %d, "type": "meta"}\n' % i)
print(own)
PY
)"
stats="$(HOME="$work" TMPDIR="$work" /usr/bin/time -v "$build/bin/vellamorine-cli" undo --yes "$log" 2>&1 >/dev/null)"
peak_kb="$(awk -F': ' '/Maximum resident set size/ {print $2}' <<<"$stats")"
wall="$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' <<<"$stats")"
log_mb="$(( $(stat -c %s "$log") / 1024 / 1024 ))"
awk -v peak="$peak_kb" -v own="$own_bytes" -v size="$log_mb" -v wall="$wall" 'BEGIN {
    ratio = peak * 1024 / own
    printf "undo_log_memory: log %d MB, steps %.1f MB, peak %.1f MB, ratio %.2f (target <= 3), wall %s\n",
           size, own / 1048576, peak / 1024, ratio, wall
    exit ratio <= 3 ? 0 : 1
}'
