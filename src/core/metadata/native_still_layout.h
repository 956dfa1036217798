#pragma once

// The structures of a still the native reader models, found by walking the file itself before
// libexiv2 reads it: a JPEG's segments, a PNG's chunks, the IFDs of a TIFF or of an EXIF block.
// Each walk gives the reason to leave the file to ExifTool when it meets anything ExifTool would
// read that is not on its list (another segment, a second EXIF or XMP, an IFD link, a trailer),
// and nothing when every part is one it knows.

#include "metadata/native_still_bytes.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

namespace native_still_detail {

// What a walk learnt that the reader uses later.
struct StillLayout {
    bool has_xmp = false; // one XMP packet, where the container keeps it
    QByteArray xmp; // that packet, where the walk read it (JPEG)
    bool has_iptc = false;
    QSize size; // PNG: the header's size
};

// Which container an EXIF block sits in: a TIFF file has chains and sub-IFDs of its own.
enum class IfdHost { Tiff, Embedded };

// The columns the program uses, as ExifTool names them: a PNG text chunk or an XMP property named
// like one of them is read by ExifTool under that name.
const QStringList &used_columns();

// Each gives the reason to defer, empty when every part met is modelled.
QString jpeg_layout(ByteSource &source, StillLayout &layout);
QString png_layout(ByteSource &source, StillLayout &layout);
QString tiff_file_layout(ByteSource &source, StillLayout &layout);
QString exif_block_layout(const QByteArray &tiff);

} // namespace native_still_detail
