#pragma once

// Variants of real stills for comparing the native reader with ExifTool: from a seed, each variant
// takes a base file (a corpus still or a small image made here), a few tags ExifTool writes into it,
// and a few edits made on its bytes for structures ExifTool will not write (a second EXIF or XMP
// segment, an IFD link, a trailer chunk, damage). The same seed gives the same variants.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <random>

namespace still_variants {

struct Recipe {
    QString base; // a corpus path (relative), or "made.jpg", "made.png", "made.tif"
    QStringList assignments; // for ExifTool, in order
    QStringList edits; // names of byte edits, applied after ExifTool wrote
    QString text() const;
};

// `count` recipes from `seed`, over the bases given (those whose corpus files exist).
QList<Recipe> recipes(quint32 seed, int count, const QStringList &bases);

// The bases the generator knows, corpus-relative (".jpg", ".png", ".tif", ".heic") and made ones.
QStringList known_bases();

// Applies one byte edit to a file's bytes; gives false when the edit does not fit the file (the
// variant then stays as ExifTool left it). `rng` chooses dates, places and damage.
bool apply_edit(const QString &edit, QByteArray &bytes, std::mt19937 &rng);

// A TIFF structure written entry by entry, for EXIF blocks and TIFF files ExifTool would not write.
struct TiffEntry {
    quint16 tag = 0;
    quint16 type = 0; // 2 ASCII, 3 SHORT, 4 LONG, 7 UNDEFINED
    QByteArray data; // the value's bytes (big-endian), or empty for a link
    quint32 count = 0;
    int link = -1; // an IFD's index: the value is that IFD's offset
    int raw_offset = -1; // a value's offset into the strip data (for StripOffsets)
};
struct TiffIfd {
    QList<TiffEntry> entries;
    int next = -1;
};
TiffEntry ascii_entry(quint16 tag, const QByteArray &text);
TiffEntry long_entry(quint16 tag, quint32 value);
TiffEntry link_entry(quint16 tag, int ifd);
// Big-endian TIFF bytes of the IFDs (IFD0 first), then `tail` (strip data) at the end.
QByteArray build_tiff(const QList<TiffIfd> &ifds, const QByteArray &tail = {});

// An XMP packet with one description holding `properties` (attributes, namespaces declared in
// `namespaces`).
QByteArray xmp_packet(const QString &namespaces, const QString &properties);

// A minimal HEIF whose item locations claim `items` items of `extents` extents of no width each.
QByteArray heif_with_empty_extents(int items, int extents);

} // namespace still_variants
