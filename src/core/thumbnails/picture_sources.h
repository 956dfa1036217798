#pragma once

#include "thumbnails/thumbnail_failure.h"

#include <QImage>
#include <QSize>
#include <QString>

// Where a picture came from, fastest first.
enum class ThumbnailSource : quint8 {
    None,
    Cache, // a valid thumbnail of the shared cache
    FailureEntry, // this program's note that the file gives no picture
    Preview, // a preview image embedded in the file (libexiv2)
    Heif, // libheif: the file's own thumbnail or its main picture
    ImageReader, // Qt's image readers
    Video, // a frame at 10 % of a video (libffmpegthumbnailer)
};

// A picture made from the file itself: upright, its longest side at most the pixels asked for.
struct MadePicture {
    QImage image;
    QSize original; // the file's picture, upright, when known
    ThumbnailSource source = ThumbnailSource::None;
    ThumbnailFailure failure = ThumbnailFailure::None;
    QString detail; // the library's words when it failed
};

namespace picture_sources {

enum class Family { Still, Heif, Video };
// Told by the MIME type (from the name, or the content where the name says nothing sure).
Family family_of(const QString &path, const QString &mime);

// Stills: a preview embedded in the file that is big enough and has the picture's shape (libexiv2:
// JPEG's EXIF thumbnail, a raw file's previews), else Qt's readers at a reduced size, else the
// biggest embedded preview there is. The EXIF orientation is applied.
MadePicture from_still(const QString &path, const QString &mime, int pixels);
// HEIC, HEIF, AVIF: the file's smallest thumbnail that is big enough, else its main picture. libheif
// applies the file's rotation and mirroring itself.
MadePicture from_heif(const QString &path, int pixels);
// A video's frame at 10 % of its length, turned as the video's rotation says.
MadePicture from_video(const QString &path, int pixels);

// The picture as EXIF orientation 1..8 says it is seen (other values leave it as it is).
QImage upright(const QImage &image, int orientation);
// Scaled down (never up) so that its longest side is at most `pixels`.
QImage fitted(const QImage &image, int pixels);

} // namespace picture_sources
