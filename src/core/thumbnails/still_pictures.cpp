#include "thumbnails/picture_sources.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <cmath>
#include <mutex>

// libexiv2 0.27 still names std::auto_ptr in its headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

std::mutex g_xmp_mutex;

void lock_xmp(void *, bool lock)
{
    if (lock)
        g_xmp_mutex.lock();
    else
        g_xmp_mutex.unlock();
}

// The XMP toolkit that libexiv2 parses a file's XMP with must be set up, with a lock, before two
// threads parse at once; the first caller in the process sets it up (the metadata reader does the
// same, and either lock guards it).
void set_up_exiv2_once()
{
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::XmpParser::initialize(lock_xmp, nullptr); });
}

struct Previews {
    bool opened = false;
    QString detail;
    int orientation = 1;
    QSize main_size; // as stored (before the orientation), when the container tells it
    QByteArray fitting; // the smallest preview at least `pixels` wide or high with the picture's shape
    QByteArray biggest; // the biggest preview of all
};

bool same_shape(QSize preview, QSize main)
{
    if (!main.isValid() || main.isEmpty() || preview.isEmpty())
        return true;
    const double preview_ratio = double(preview.width()) / preview.height();
    const double main_ratio = double(main.width()) / main.height();
    return std::abs(preview_ratio - main_ratio) <= 0.03 * main_ratio;
}

QByteArray bytes_of(const Exiv2::PreviewImage &preview)
{
    return QByteArray(reinterpret_cast<const char *>(preview.pData()), qsizetype(preview.size()));
}

Previews previews_of(const QString &path, int pixels)
{
    set_up_exiv2_once();
    Previews found;
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        if (!image.get())
            return found;
        // A sidecar holds no picture at all.
        if (image->imageType() == Exiv2::ImageType::xmp)
            return found;
        image->readMetadata();
        found.opened = true;
        const Exiv2::ExifData &exif = image->exifData();
        if (const auto tag = Exiv2::orientation(exif); tag != exif.end() && tag->count() > 0) {
            const long value = tag->toLong();
            found.orientation = value >= 1 && value <= 8 ? int(value) : 1;
        }
        if (image->imageType() == Exiv2::ImageType::jpeg)
            found.main_size = QSize(image->pixelWidth(), image->pixelHeight());
        Exiv2::PreviewManager manager(*image);
        const Exiv2::PreviewPropertiesList list = manager.getPreviewProperties(); // smallest first
        for (const Exiv2::PreviewProperties &properties : list) {
            const QSize size(int(properties.width_), int(properties.height_));
            if (found.fitting.isEmpty() && qMax(size.width(), size.height()) >= pixels
                && same_shape(size, found.main_size))
                found.fitting = bytes_of(manager.getPreviewImage(properties));
        }
        if (!list.empty())
            found.biggest = bytes_of(manager.getPreviewImage(list.back()));
    } catch (const std::exception &error) {
        found.detail = QString::fromLocal8Bit(error.what()).trimmed();
    } catch (...) {
        found.detail = QStringLiteral("libexiv2 failed");
    }
    return found;
}

// Decodes with Qt at a reduced size where the format allows it (JPEG decodes at 1/2, 1/4, 1/8).
QImage read_scaled(QImageReader &reader, int pixels, QString *detail)
{
    const QSize stored = reader.size();
    if (stored.isValid() && (stored.width() > pixels || stored.height() > pixels))
        reader.setScaledSize(stored.scaled(pixels, pixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull() && detail)
        *detail = reader.errorString();
    return image;
}

QImage decoded_preview(const QByteArray &bytes, int orientation, int pixels, QString *detail)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false); // the file's orientation applies, not the preview's own
    const QImage image = read_scaled(reader, pixels, detail);
    return image.isNull() ? image
                          : picture_sources::fitted(picture_sources::upright(image, orientation), pixels);
}

QSize upright_size(QSize stored, int orientation)
{
    return orientation >= 5 ? stored.transposed() : stored;
}

} // namespace

namespace picture_sources {

Family family_of(const QString &path, const QString &mime)
{
    if (mime.startsWith(QLatin1String("video/")))
        return Family::Video;
    static const QStringList heif_types = { QStringLiteral("image/heif"), QStringLiteral("image/heic"),
        QStringLiteral("image/avif"), QStringLiteral("image/heif-sequence"),
        QStringLiteral("image/heic-sequence"), QStringLiteral("image/avif-sequence") };
    static const QStringList heif_suffixes
        = { QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("hif"), QStringLiteral("avif") };
    if (heif_types.contains(mime) || heif_suffixes.contains(QFileInfo(path).suffix().toLower()))
        return Family::Heif;
    return Family::Still;
}

MadePicture from_still(const QString &path, const QString &mime, int pixels)
{
    MadePicture made;
    const Previews previews = previews_of(path, pixels);
    if (!previews.fitting.isEmpty()) {
        made.image = decoded_preview(previews.fitting, previews.orientation, pixels, &made.detail);
        if (!made.image.isNull()) {
            made.source = ThumbnailSource::Preview;
            if (previews.main_size.isValid())
                made.original = upright_size(previews.main_size, previews.orientation);
            return made;
        }
    }

    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Qt reads only what it has a reader for; a raw file is a TIFF to Qt's eyes, but not a picture.
    static const QList<QByteArray> qt_types = QImageReader::supportedMimeTypes();
    const bool qt_type = qt_types.contains(mime.toLatin1());
    if (qt_type && reader.canRead()) {
        const QSize stored = reader.size();
        QString detail;
        const QImage image = read_scaled(reader, pixels, &detail);
        if (!image.isNull()) {
            made.image = fitted(image, pixels);
            made.source = ThumbnailSource::ImageReader;
            made.detail.clear();
            if (stored.isValid())
                made.original = reader.transformation() & QImageIOHandler::TransformationRotate90
                    ? stored.transposed()
                    : stored;
            return made;
        }
        made.detail = detail;
    }

    if (!previews.biggest.isEmpty()) {
        QString detail;
        made.image = decoded_preview(previews.biggest, previews.orientation, pixels, &detail);
        if (!made.image.isNull()) {
            made.source = ThumbnailSource::Preview;
            made.detail.clear();
            return made;
        }
        if (made.detail.isEmpty())
            made.detail = detail;
    }
    if (made.detail.isEmpty())
        made.detail = previews.detail;
    // A type that Qt reads or libexiv2 opens is known; it is the file that is at fault.
    made.failure = (qt_type || previews.opened) ? ThumbnailFailure::Damaged : ThumbnailFailure::Unsupported;
    if (made.failure == ThumbnailFailure::Unsupported)
        made.detail.clear();
    return made;
}

QImage upright(const QImage &image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5: // transpose
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7: // transverse
        return image.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

QImage fitted(const QImage &image, int pixels)
{
    if (image.isNull() || (image.width() <= pixels && image.height() <= pixels))
        return image;
    return image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace picture_sources

#pragma GCC diagnostic pop
