#!/usr/bin/env bash
# Stills read natively with libexiv2, measured with vellamorine-cli, several rounds in one run, each
# round with an empty metadata cache of its own:
#   exiv2     a cold `rename --yes` of stamped JPEGs against `exiv2 -r ... rename` of a fresh copy of
#             the same files (target: at most 3)
#   exiftool  the same rename against ExifTool's own rename of a fresh copy (today 0.33; lower is better)
#   second    a second `preview` of the unchanged folder against the first (target: at most 0.05)
#   second_et a second `preview` against a first one that reads every file with ExifTool
#             (`--exiftool-only`), the first preview that target was set against
#   mixed     a cold `preview` of a mixed folder (JPEG, HEIC, raw, MOV from the camera corpus, plus the
#             stamped JPEGs) against the same with --exiftool-only (target: at most 1, no slower)
# Prints each round and the median, minimum and maximum of each ratio.
# Usage: bench/native_stills.sh [files] [rounds]   (default: 2000 files, 7 rounds)
# BUILD_DIR chooses the build folder (default: build). Everything is written under a fresh temporary
# folder, HOME and the cache folder included.
set -euo pipefail
source "$(dirname "$0")/common.sh"
files="${1:-2000}"
rounds="${2:-7}"
command -v exiv2 >/dev/null || { echo "native_stills: exiv2 is needed (Debian package exiv2)" >&2; exit 1; }
bench_setup vellamorine-cli
cli="$build/bin/vellamorine-cli"

stamp_jpegs native_stills "$files"
corpus="${VELLAMORINE_CORPUS_DIR:-$root/../shared/corpus}"
[ -d "$corpus" ] || corpus=/work/shared/corpus
mkdir -p "$work/mixed"
cp "$work"/fixture/IMG_0000[1-9].jpg "$work"/fixture/IMG_000[1-9]?.jpg "$work/mixed/"
for f in exif-samples/IMG_5195.HEIC lychee/classic-car.heic photokit/test_live.HEIC \
    exiftool-raw/CanonRaw.cr2 exiftool-raw/Nikon.nef exiftool-raw/DNG.dng exiftool-raw/CanonRaw.cr3 \
    lychee/train.jpg lychee/train.mov exiftool/QuickTime.mov nom-exif/meta.mov \
    metadata-extractor-images/with-gps.mov exif-samples/Canon_40D.jpg; do
    [ -f "$corpus/$f" ] && cp "$corpus/$f" "$work/mixed/"
done
chmod -R u+w "$work/mixed"

printf 'files: %d, rounds: %d, load average at the start: %s\n' "$files" "$rounds" "$(cut -d' ' -f1-3 /proc/loadavg)"
vs_exiv2=() vs_exiftool=() second=() second_et=() mixed=()
for round in $(seq 1 "$rounds"); do
    # A cold rename against exiv2's and ExifTool's own renames, each of a fresh copy.
    rm -rf "$work/ours" "$work/exiv2" "$work/exiftool"
    cp -a "$work/fixture" "$work/ours"
    cp -a "$work/fixture" "$work/exiv2"
    cp -a "$work/fixture" "$work/exiftool"
    sync
    fresh_cache
    ours_s=$(timed "$cli" rename --yes "$work/ours")
    exiv2_s=$(timed exiv2 -q -F -r '%Y-%m-%d___%H.%M.%S' rename "$work"/exiv2/*.jpg)
    exiftool_s=$(timed exiftool -q '-FileName<DateTimeOriginal' -d '%Y-%m-%d___%H.%M.%S%%-c.%%e' "$work/exiftool")
    for folder in ours exiv2 exiftool; do
        renamed=$(find "$work/$folder" -name '2023-*' | wc -l)
        [ "$renamed" -eq "$files" ] || { echo "native_stills: $folder renamed $renamed of $files files" >&2; exit 1; }
    done
    vs_exiv2+=("$(ratio "$ours_s" "$exiv2_s")")
    vs_exiftool+=("$(ratio "$ours_s" "$exiftool_s")")

    # A second preview of the same folder against the first.
    second_preview native_stills
    second+=("$(ratio "$second_s" "$first_s")")
    second_et+=("$(ratio "$second_s" "$exiftool_first_s")")

    # A mixed folder, cold, read natively where possible against ExifTool only, in alternating order.
    if [ $((round % 2)) -eq 1 ]; then
        native_s=$(timed "$cli" preview --no-cache "$work/mixed")
        only_s=$(timed "$cli" preview --no-cache --exiftool-only "$work/mixed")
    else
        only_s=$(timed "$cli" preview --no-cache --exiftool-only "$work/mixed")
        native_s=$(timed "$cli" preview --no-cache "$work/mixed")
    fi
    mixed+=("$(ratio "$native_s" "$only_s")")

    printf 'round %d: rename %.2f s, exiv2 %.2f s, exiftool %.2f s; preview %.2f s then %.2f s (first with ExifTool only %.2f s); mixed %.2f s, exiftool only %.2f s\n' \
        "$round" "$ours_s" "$exiv2_s" "$exiftool_s" "$first_s" "$second_s" "$exiftool_first_s" "$native_s" "$only_s"
done
summary exiv2 '<= 3' "${vs_exiv2[@]}"
summary exiftool '< 0.33' "${vs_exiftool[@]}"
summary second '<= 0.05' "${second[@]}"
summary second_et '<= 0.05' "${second_et[@]}"
summary mixed '<= 1' "${mixed[@]}"
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
