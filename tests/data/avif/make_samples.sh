#!/usr/bin/env bash
# Remakes the small AVIF stills beside this script: a gradient drawn here, encoded with avifenc
# (Debian libavif-bin), its EXIF and XMP made with ExifTool and given to avifenc, or written by
# ExifTool into the finished file. Nothing here comes from a camera or another program's files.
# The tests read the committed files; this script only documents and remakes them.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A gradient PNG of the given size; with a fourth argument, with an alpha channel.
gradient() {
    python3 - "$@" <<'PY'
import struct, sys, zlib
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
alpha = len(sys.argv) > 4
def pixel(x, y):
    rgb = ((x * 255) // max(w - 1, 1), (y * 255) // max(h - 1, 1), 128)
    return rgb + ((x * 255) // max(w - 1, 1),) if alpha else rgb
rows = b"".join(b"\0" + bytes(v for x in range(w) for v in pixel(x, y)) for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
header = struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0)
with open(path, "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
              + chunk(b"IEND", b""))
PY
}

# An EXIF block (TIFF header first) or an XMP packet holding the given ExifTool assignments.
exif() { local out=$1; shift; rm -f "$out"; exiftool -q -o "$out" "$@"; }
xmp() { local out=$1; shift; rm -f "$out"; exiftool -q -o "$out" "$@"; }

encode() { avifenc -s 10 --min 40 --max 50 "$@" >/dev/null; }

gradient "$work/16x12.png" 16 12
gradient "$work/17x5.png" 17 5 alpha
gradient "$work/128x64.png" 128 64

exif "$work/full.exif" "-DateTimeOriginal=2023:05:01 12:00:00" "-CreateDate=2023:05:01 12:00:03" \
    "-Make=Canon" "-ImageDescription=Harbour at dusk" "-UserComment=Dinner"
xmp "$work/dates.xmp" "-XMP-exif:DateTimeOriginal=2023:05:01 12:00:00+02:00" \
    "-XMP-xmp:CreateDate=2023:05:01 12:00:03"
xmp "$work/other.xmp" "-XMP-exif:DateTimeOriginal=2021:01:01 00:00:00"
exif "$work/make.exif" "-Make=Nikon"
exif "$work/decoy.exif" "-DateTimeOriginal=2001:01:01 01:01:01" "-Make=Decoy"
{ printf 'Exif\0\0'; cat "$work/full.exif"; } >"$work/prefixed.exif"
cat "$work/decoy.exif" "$work/full.exif" >"$work/two.exif"

encode "$work/16x12.png" plain.avif
encode --exif "$work/full.exif" "$work/16x12.png" exif_only.avif
encode --xmp "$work/dates.xmp" "$work/16x12.png" xmp_only.avif
encode --exif "$work/full.exif" --xmp "$work/dates.xmp" "$work/16x12.png" exif_xmp_agree.avif
encode --exif "$work/full.exif" --xmp "$work/other.xmp" "$work/16x12.png" exif_xmp_disagree.avif
encode --exif "$work/make.exif" "$work/17x5.png" no_date_alpha_17x5.avif
encode --exif "$work/full.exif" --grid 2x1 "$work/128x64.png" grid_128x64.avif
encode --irot 1 --imir 0 "$work/17x5.png" rotated_17x5.avif
exiftool -q -overwrite_original "-DateTimeOriginal=2022:12:31 23:59:59" "-XMP:CreateDate=2022:12:31 23:59:59" \
    "-Make=Fujifilm" rotated_17x5.avif
cp plain.avif exiftool_written.avif
exiftool -q -overwrite_original "-AllDates=2021:06:07 08:09:10" \
    "-ImageDescription=Quay" exiftool_written.avif

# The EXIF block led by "Exif\0\0", its header length saying so.
encode --exif "$work/prefixed.exif" "$work/16x12.png" exif_prefixed.avif
# Two TIFF blocks one after the other, the header length made to point past the first: ExifTool
# reads the second, libexiv2 the first.
encode --exif "$work/two.exif" "$work/16x12.png" exif_header_past_decoy.avif
python3 - exif_header_past_decoy.avif "$(stat -c %s "$work/decoy.exif")" <<'PY'
import struct, sys
path, skip = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, "rb").read())
at = data.find(b"MM\0*")
assert data[at - 4:at] == b"\0\0\0\0"
data[at - 4:at] = struct.pack(">I", skip)
open(path, "wb").write(data)
PY
# A sequence of two frames; its movie box holds the time it was made (ExifTool cannot write it).
encode --fps 1 "$work/16x12.png" "$work/16x12.png" sequence.avif
