#!/usr/bin/env bash
# A large library: `vellamorine-cli preview --digits 4 --json` over many stamped files (hard links to
# 100 stamped JPEGs, in folders of 1,000) against one single `exiftool -csv` process reading the same
# sixteen tags over the same files, several rounds in one run. Prints the preview's peak memory
# (target: at most 120 MB at 100,000 files), its memory per file and the median, minimum and maximum
# wall-time ratio (target: median at most 0.15, stills being read natively; it was 0.6 with ExifTool only).
# Usage: bench/large_library.sh [files] [rounds] [--no-reference]   (default: 100000 files, 1 round:
# one round over 100,000 files takes several minutes; give more rounds on a quiet machine)
#   --no-reference  time the preview alone (for the one-off run over a million files)
# BUILD_DIR chooses the build folder (default: build). Everything is written under a fresh temporary
# folder, HOME included; LARGE_LIBRARY_DIR keeps the files in that folder instead and reuses them on
# the next run with the same number of files.
set -euo pipefail
source "$(dirname "$0")/common.sh"
files="${1:-100000}"
rounds="${2:-1}"
reference=1
[ "${3:-}" = "--no-reference" ] && reference=0
bench_setup vellamorine-cli
cli="$build/bin/vellamorine-cli"

corpus="${VELLAMORINE_CORPUS_DIR:-$root/../shared/corpus}"
[ -d "$corpus" ] || corpus=/work/shared/corpus
template_source="$corpus/exif-samples/Canon_40D.jpg"
[ -f "$template_source" ] || { echo "large_library: camera file not found: $template_source" >&2; exit 1; }

export HOME="$work/home" TMPDIR="$work"
mkdir -p "$HOME"
library="${LARGE_LIBRARY_DIR:-$work/library}"

# 100 stamped JPEGs, one capture day each, then every file a hard link to one of them, made by one
# program (one process per link would take longer than the preview itself).
if [ ! -f "$library/.files_$files" ]; then
    rm -rf "$library"
    mkdir -p "$library/.stamped"
    cp "$template_source" "$work/template.jpg"
    chmod u+w "$work/template.jpg"
    exiftool -q -q -overwrite_original -all= "$work/template.jpg"
    args="$work/stamp.args"
    : >"$args"
    for i in $(seq 0 99); do
        stamped="$library/.stamped/$(printf 'S%03d.jpg' "$i")"
        cp "$work/template.jpg" "$stamped"
        printf -- '-overwrite_original\n-DateTimeOriginal=2023:%02d:%02d %02d:%02d:00\n%s\n-execute\n' \
            $((1 + i / 28)) $((1 + i % 28)) $((8 + i % 12)) $((i % 60)) "$stamped" >>"$args"
    done
    exiftool -q -@ "$args" >/dev/null
    perl -e '
        my ($root, $count) = @ARGV;
        for my $i (0 .. $count - 1) {
            my $folder = sprintf("%s/album_%04d", $root, int($i / 1000));
            mkdir $folder unless -d $folder;
            my $source = sprintf("%s/.stamped/S%03d.jpg", $root, $i % 100);
            link($source, sprintf("%s/IMG_%07d.jpg", $folder, $i)) or die "link: $!";
        }' "$library" "$files"
    # The stamped originals must not be counted twice: the scan skips hidden folders.
    touch "$library/.files_$files"
fi

list="$work/files.txt"
find "$library" -path '*/.stamped' -prune -o -type f -name '*.jpg' -print >"$list"
count=$(wc -l <"$list")
[ "$count" -eq "$files" ] || { echo "large_library: $count files made, $files wanted" >&2; exit 1; }

printf 'files: %d in %d folders; load average at the start: %s\n' "$files" $(((files + 999) / 1000)) \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
ratios=()
peaks=()
for round in $(seq 1 "$rounds"); do
    # Every round a first preview: the metadata cache starts empty (a warm one would read nothing).
    rm -rf "$work/cache"
    export XDG_CACHE_HOME="$work/cache"
    sync
    # GNU time: elapsed seconds and peak resident memory in KiB.
    /usr/bin/time -f '%e %M' -o "$work/ours.time" "$cli" preview --digits 4 --json "$library" \
        >"$work/ours.json" 2>"$work/ours.err" || { cat "$work/ours.err" >&2; exit 1; }
    read -r ours peak_kib <"$work/ours.time"
    rows=$(grep -c '"original": ' "$work/ours.json" || true)
    [ "$rows" -eq "$files" ] || { echo "large_library: $rows rows for $files files" >&2; exit 1; }
    peak_mb=$(awk -v k="$peak_kib" 'BEGIN {printf "%.1f", k * 1024 / 1e6}')
    per_file=$(awk -v k="$peak_kib" -v n="$files" 'BEGIN {printf "%.0f", k * 1024 / n}')
    peaks+=("$peak_mb")
    if [ "$reference" -eq 1 ]; then
        /usr/bin/time -f '%e' -o "$work/theirs.time" exiftool -csv -d '%Y-%m-%d_%H.%M.%S' \
            -DateTimeOriginal -CreateDate -DateTimeDigitized -XMP:CreateDate -XMP:DateCreated \
            -QuickTime:CreateDate -QuickTime:CreationDate -QuickTime:MediaCreateDate -QuickTime:TrackCreateDate \
            -Keywords -ImageDescription -UserComment -ImageWidth -ImageHeight -Duration -Make \
            -charset filename=utf8 -charset exif=utf8 -@ "$list" >"$work/theirs.csv" 2>/dev/null || true
        theirs=$(cat "$work/theirs.time")
        ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN {print a / b}')
        ratios+=("$ratio")
        printf 'round %d: preview %.1f s, peak %s MB (%s bytes per file); exiftool -csv %.1f s; ratio %.3f\n' \
            "$round" "$ours" "$peak_mb" "$per_file" "$theirs" "$ratio"
    else
        printf 'round %d: preview %.1f s (%.1f us per file), peak %s MB (%s bytes per file)\n' "$round" "$ours" \
            "$(awk -v t="$ours" -v n="$files" 'BEGIN {print t * 1e6 / n}')" "$peak_mb" "$per_file"
    fi
done
spread() {
    sort -g | awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2;
        printf "median %.3f (min %.3f, max %.3f)", m, a[1], a[NR]}'
}
printf 'peak memory (MB): %s, target at most 120 MB at 100,000 files\n' "$(printf '%s\n' "${peaks[@]}" | spread)"
if [ "$reference" -eq 1 ]; then
    printf 'wall-time ratio (preview / exiftool -csv): %s, target at most 0.15\n' \
        "$(printf '%s\n' "${ratios[@]}" | spread)"
fi
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
