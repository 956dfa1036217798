#!/usr/bin/env bash
# A large library: `vellamorine-cli preview --digits 4 --json` over many stamped files (hard links to
# 100 stamped JPEGs, in folders of 1,000) against one single `exiftool -csv` process reading the same
# sixteen tags over the same files, several rounds in one run. Prints the preview's peak memory
# (target: at most 120 MB at 100,000 files, 800 MB at a million), its memory per file and the median,
# minimum and maximum wall-time ratio (target: median at most 0.15, stills being read natively; it was
# 0.6 with ExifTool only).
# Given two sizes (`100000,1000000`), every round previews the smaller library, the larger one, and
# the smaller one again, and prints how the time per file grows: the larger library's time per file
# over the mean of the two smaller runs around it (target: at most 1.2 from 100,000 to a million
# files). The runs around it take out the drift of a machine whose speed changes over minutes.
# Usage: bench/large_library.sh [files[,files...]] [rounds] [--no-reference]   (default: 100000 files,
# 1 round: one round over 100,000 files takes several minutes; give more rounds on a quiet machine)
#   --no-reference  time the preview alone (for the runs over a million files)
# BUILD_DIR chooses the build folder (default: build). Everything is written under a fresh temporary
# folder, HOME included; LARGE_LIBRARY_DIR keeps the libraries in that folder instead (one folder
# `files_N` per size) and reuses them on the next run.
set -euo pipefail
source "$(dirname "$0")/common.sh"
IFS=, read -r -a sizes <<<"${1:-100000}"
[ "${#sizes[@]}" -le 2 ] || { echo "large_library: one or two sizes" >&2; exit 1; }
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
libraries="${LARGE_LIBRARY_DIR:-$work}"

# `make_library FILES`: 100 stamped JPEGs, one capture day each, then every file a hard link to one of
# them, made by one program (one process per link would take longer than the preview itself).
make_library() {
    local files="$1" library="$libraries/files_$1" args stamped i
    [ -f "$library/.complete" ] && return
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
    touch "$library/.complete"
}

for files in "${sizes[@]}"; do
    make_library "$files"
    find "$libraries/files_$files" -path '*/.stamped' -prune -o -type f -name '*.jpg' -print >"$work/files_$files.txt"
    count=$(wc -l <"$work/files_$files.txt")
    [ "$count" -eq "$files" ] || { echo "large_library: $count files made, $files wanted" >&2; exit 1; }
    printf 'files: %d in %d folders\n' "$files" $(((files + 999) / 1000))
done
printf 'load average at the start: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"

# `preview_round ROUND FILES`: one first preview of a library; sets `seconds`, `micros` (per file) and
# `peak_mb`, and times the reference too unless told not to.
preview_round() {
    local round="$1" files="$2" library="$libraries/files_$2" peak_kib rows per_file theirs ratio
    # Every round a first preview: the metadata cache starts empty (a warm one would read nothing).
    rm -rf "$work/cache"
    export XDG_CACHE_HOME="$work/cache"
    sync
    # GNU time: elapsed seconds and peak resident memory in KiB.
    /usr/bin/time -f '%e %M' -o "$work/ours.time" "$cli" preview --digits 4 --json "$library" \
        >"$work/ours.json" 2>"$work/ours.err" || { cat "$work/ours.err" >&2; exit 1; }
    read -r seconds peak_kib <"$work/ours.time"
    rows=$(grep -c '"original": ' "$work/ours.json" || true)
    [ "$rows" -eq "$files" ] || { echo "large_library: $rows rows for $files files" >&2; exit 1; }
    peak_mb=$(awk -v k="$peak_kib" 'BEGIN {printf "%.1f", k * 1024 / 1e6}')
    per_file=$(awk -v k="$peak_kib" -v n="$files" 'BEGIN {printf "%.0f", k * 1024 / n}')
    micros=$(awk -v t="$seconds" -v n="$files" 'BEGIN {printf "%.1f", t * 1e6 / n}')
    if [ "$reference" -eq 1 ]; then
        /usr/bin/time -f '%e' -o "$work/theirs.time" exiftool -csv -d '%Y-%m-%d_%H.%M.%S' \
            -DateTimeOriginal -CreateDate -DateTimeDigitized -XMP:CreateDate -XMP:DateCreated \
            -QuickTime:CreateDate -QuickTime:CreationDate -QuickTime:MediaCreateDate -QuickTime:TrackCreateDate \
            -Keywords -ImageDescription -UserComment -ImageWidth -ImageHeight -Duration -Make \
            -charset filename=utf8 -charset exif=utf8 -@ "$work/files_$files.txt" >"$work/theirs.csv" 2>/dev/null || true
        theirs=$(cat "$work/theirs.time")
        ratio=$(awk -v a="$seconds" -v b="$theirs" 'BEGIN {print a / b}')
        ratios+=("$ratio")
        printf 'round %d, %d files: preview %.1f s, peak %s MB (%s bytes per file); exiftool -csv %.1f s; ratio %.3f\n' \
            "$round" "$files" "$seconds" "$peak_mb" "$per_file" "$theirs" "$ratio"
    else
        printf 'round %d, %d files: preview %.1f s (%s us per file), peak %s MB (%s bytes per file)\n' \
            "$round" "$files" "$seconds" "$micros" "$peak_mb" "$per_file"
    fi
}

spread() {
    sort -g | awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2;
        printf "median %.3f (min %.3f, max %.3f)", m, a[1], a[NR]}'
}
ratios=()
growths=()
declare -A peaks_of micros_of
smallest="${sizes[0]}"
largest="${sizes[${#sizes[@]}-1]}"
for round in $(seq 1 "$rounds"); do
    order=("${sizes[@]}")
    [ "${#sizes[@]}" -gt 1 ] && order+=("$smallest")
    round_micros=()
    for files in "${order[@]}"; do
        preview_round "$round" "$files"
        peaks_of[$files]+="$peak_mb "
        micros_of[$files]+="$micros "
        round_micros+=("$micros")
    done
    if [ "${#sizes[@]}" -gt 1 ]; then
        growths+=("$(awk -v a="${round_micros[0]}" -v b="${round_micros[1]}" -v c="${round_micros[2]}" \
            'BEGIN {print b * 2 / (a + c)}')")
    fi
done
for files in "${sizes[@]}"; do
    printf '%d files: peak memory (MB) %s; time per file (us) %s\n' "$files" \
        "$(printf '%s\n' ${peaks_of[$files]} | spread)" "$(printf '%s\n' ${micros_of[$files]} | spread)"
done
echo 'peak memory targets: at most 120 MB at 100,000 files, 800 MB at a million'
if [ "$reference" -eq 1 ]; then
    printf 'wall-time ratio (preview / exiftool -csv): %s, target at most 0.15\n' \
        "$(printf '%s\n' "${ratios[@]}" | spread)"
fi
if [ "${#sizes[@]}" -gt 1 ]; then
    printf 'time per file, %d files over %d files around it: %s, target at most 1.2\n' "$largest" "$smallest" \
        "$(printf '%s\n' "${growths[@]}" | spread)"
fi
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
