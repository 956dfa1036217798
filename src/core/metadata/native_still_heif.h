#pragma once

#include "metadata/native_still_bytes.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace native_still_detail {

// What the boxes of a HEIF file say beside libexiv2.
struct HeifLayout {
    QSize size; // the primary item's spatial extent
    bool has_exif = false; // an EXIF item ExifTool reads as the file's
    std::optional<QByteArray> xmp; // the XMP item's bytes
    bool xmp_of_other_item = false; // that item describes another item (a gain map), not the image
};

// The size ExifTool gives a HEIF image (the spatial extent of its primary item, or of no item at all)
// and its EXIF and XMP items, once every box ExifTool would read is one modelled here; the reason
// to defer otherwise, empty when all is well. The caller checks that libexiv2 read the same items.
QString heif_layout(ByteSource &source, HeifLayout &layout);

} // namespace native_still_detail
