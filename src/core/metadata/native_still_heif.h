#pragma once

#include "metadata/native_still_bytes.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace Exiv2 {
class Image;
}

namespace native_still_detail {

// What the boxes of a HEIF file say beside libexiv2.
struct HeifLayout {
    QSize size; // the primary item's spatial extent
    std::optional<QByteArray> xmp; // the XMP item's bytes
    bool xmp_of_other_item = false; // that item describes another item (a gain map), not the image
};

// The size ExifTool gives a HEIF image (the spatial extent of its primary item, or of no item at all)
// and its XMP item, once every box ExifTool would read is one modelled here and libexiv2 reads the
// same EXIF and XMP items; the reason to defer otherwise, empty when all is well.
QString heif_layout(ByteSource &source, const Exiv2::Image &image, HeifLayout &layout);

} // namespace native_still_detail
