/*
 * Keeps pictures and noted failures as PNG files, each tied to one state of a source file.
 * cached_file takes that state once; a hash of the URI names the PNG, and URI, modification time
 * and size go into it as text entries. Both readers check those entries against the caller's
 * CachedFile, and an entry that does not match counts as none. Both writers build their PNG from
 * facts_of and encoded_png and skip files inside the root. The object's only state is its root
 * path, fixed at construction.
 */
#include "thumbnails/thumbnail_cache.h"

#include "thumbnails/cache_files.h"
#include "thumbnails/png_text.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A thumbnail bigger than this is no thumbnail (an x-large one is well under 2 MB).
constexpr qint64 kMaxThumbnailBytes = 16 * 1024 * 1024;

const QByteArray kUri = QByteArrayLiteral("Thumb::URI");
const QByteArray kMTime = QByteArrayLiteral("Thumb::MTime");
const QByteArray kSize = QByteArrayLiteral("Thumb::Size");
const QByteArray kMime = QByteArrayLiteral("Thumb::Mime");
const QByteArray kWidth = QByteArrayLiteral("Thumb::Image::Width");
const QByteArray kHeight = QByteArrayLiteral("Thumb::Image::Height");
const QByteArray kSoftware = QByteArrayLiteral("Software");
// Keys of this program's own in its failure entries.
const QByteArray kFailure = QByteArrayLiteral("X-Vellamorine::Failure");
const QByteArray kDetail = QByteArrayLiteral("X-Vellamorine::Detail");

QString clean_absolute(const QString &path)
{
    // Tidies the text of the path without following links: "/a/./b/../c.png" becomes "/a/c.png".
    // Different spellings of one path therefore end in the same string.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Whether the entries describe the file as it is now.
bool describes(const QHash<QByteArray, QString> &entries, const CachedFile &file)
{
    // A hash names the PNG, so the full URI is compared as well; a PNG without this entry yields a
    // null string.
    if (entries.value(kUri) != QLatin1String(file.uri))
        return false;
    bool ok = false;
    const qint64 mtime = entries.value(kMTime).trimmed().toLongLong(&ok);
    // A failed conversion yields 0, which would match a file dated at the epoch, so ok has to be
    // tested too.
    if (!ok || mtime != file.mtime)
        return false;
    // The size is compared only when it was noted. It catches a rewrite within the same second,
    // which the whole-second time cannot show: 10 bytes grown to 12 no longer match.
    if (entries.contains(kSize)) {
        const qint64 size = entries.value(kSize).trimmed().toLongLong(&ok);
        if (!ok || size != file.size)
            return false;
    }
    return true;
}

QByteArray encoded_png(const QImage &picture)
{
    // The pixels only: text a source file carried (its own thumbnail keys, an XMP packet) stays out.
    const QImage pixels
        = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // This image borrows the pixel memory and copies nothing, so pixels must stay alive until the
    // write is done.
    const QImage bare(
        pixels.constBits(), pixels.width(), pixels.height(), pixels.bytesPerLine(), pixels.format());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Empty bytes stand for a failed write. They are no whole PNG stream, so with_entries gives
    // nothing and both writers notice the failure with a single check.
    return writer.write(bare) ? bytes : QByteArray();
}

png_text::Entries facts_of(const CachedFile &file)
{
    return { { kUri, QString::fromLatin1(file.uri) }, { kMTime, QString::number(file.mtime) },
        { kSize, QString::number(file.size) } };
}

} // namespace

std::optional<CachedFile> cached_file(const QString &path, ThumbnailFailure *why, QString *detail)
{
    const QString clean = clean_absolute(path);
    const QByteArray name = QFile::encodeName(clean);
    const auto refuse = [&](ThumbnailFailure failure, const QString &reason) {
        if (why)
            *why = failure;
        if (detail)
            *detail = reason;
        return std::nullopt;
    };
    struct stat info {
    };
    // stat follows links: for a link, the time and size are the target's while the path stays the
    // link's own.
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        // These errors mean that the path could not be looked up for lack of permission, so the
        // file may well exist. Other errors, such as ENOENT, count as missing.
        if (error == EACCES || error == EPERM)
            return refuse(ThumbnailFailure::Unreadable, qt_error_string(error));
        return refuse(ThumbnailFailure::Missing, QString());
    }
    if (!S_ISREG(info.st_mode))
        return refuse(ThumbnailFailure::Missing, QString());
    // stat succeeds without read permission on the file, so opening it is the real test. This
    // comes after the regular-file check because opening a FIFO for reading can block until a
    // writer appears.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return refuse(ThumbnailFailure::Unreadable, qt_error_string(errno));
    ::close(descriptor);
    return CachedFile { clean, thumbnail_uri(clean), qint64(info.st_mtim.tv_sec), qint64(info.st_size) };
}

// The canonical path is derived from m_root, which is declared first and so initialised first. It
// is empty as long as the root folder does not exist.
ThumbnailCache::ThumbnailCache(QString root)
    : m_root(clean_absolute(root))
    , m_canonical_root(QFileInfo(m_root).canonicalFilePath())
{
}

QString ThumbnailCache::thumbnail_path(const QByteArray &uri, ThumbnailSize size) const
{
    return m_root + u'/' + thumbnail_folder_name(size) + u'/' + thumbnail_hash(uri) + QStringLiteral(".png");
}

QString ThumbnailCache::failure_path(const QByteArray &uri) const
{
    return m_root + u'/' + thumbnail_failure_folder_name() + u'/' + thumbnail_hash(uri)
        + QStringLiteral(".png");
}

bool ThumbnailCache::inside_root(const QString &clean_path) const
{
    const auto under = [](const QString &path, const QString &root) {
        // The added slash keeps a neighbour out: "/c/thumbs-old" is not under "/c/thumbs". An
        // empty root is refused, as every absolute path would otherwise match the bare slash.
        return !root.isEmpty() && (path == root || path.startsWith(root + u'/'));
    };
    if (under(clean_path, m_root))
        return true;
    // Through a link to the cache or from a cache reached through one.
    const QString canonical = QFileInfo(clean_path).canonicalFilePath();
    // The folder may have been created after this object was, so a canonical root that was empty
    // then is looked up again.
    const QString canonical_root
        = m_canonical_root.isEmpty() ? QFileInfo(m_root).canonicalFilePath() : m_canonical_root;
    // A path that does not exist has no canonical form and counts as outside unless its text
    // already matched.
    return !canonical.isEmpty() && under(canonical, canonical_root);
}

bool ThumbnailCache::holds(const QString &path) const
{
    return inside_root(clean_absolute(path));
}

QImage ThumbnailCache::read(const CachedFile &file, ThumbnailSize size) const
{
    const std::optional<QByteArray> bytes
        = cache_files::read_small_file(thumbnail_path(file.uri, size), kMaxThumbnailBytes);
    if (!bytes)
        return QImage();
    // The text is checked before the pixels are decoded, so a stale thumbnail costs no decoding.
    const auto entries = png_text::read(*bytes);
    if (!entries || !describes(*entries, file))
        return QImage();
    QImage picture;
    if (!picture.loadFromData(*bytes, "PNG"))
        return QImage();
    // A thumbnail bigger than its folder's size was not made by the rules; make it again.
    const int pixels = thumbnail_pixels(size);
    if (picture.width() > pixels || picture.height() > pixels)
        return QImage();
    return picture;
}

std::optional<RecordedFailure> ThumbnailCache::recorded_failure(const CachedFile &file) const
{
    const std::optional<QByteArray> bytes
        = cache_files::read_small_file(failure_path(file.uri), kMaxThumbnailBytes);
    if (!bytes)
        return std::nullopt;
    const auto entries = png_text::read(*bytes);
    if (!entries || !describes(*entries, file))
        return std::nullopt;
    RecordedFailure recorded;
    // A key that is absent, unknown or not lasting, such as "cancelled", leaves the default
    // Unsupported in place. The entry still counts as a recorded failure, because its facts
    // matched.
    if (const auto failure = thumbnail_failure_from_key(entries->value(kFailure));
        failure && is_lasting(*failure))
        recorded.failure = *failure;
    recorded.detail = entries->value(kDetail);
    return recorded;
}

bool ThumbnailCache::store(const CachedFile &file, ThumbnailSize size, const QImage &picture,
    const QString &mime, QSize original, QString *error) const
{
    // Skipping is success, not an error: the caller keeps its picture and no reason is set.
    if (inside_root(file.path))
        return true;
    const int pixels = thumbnail_pixels(size);
    // read() turns down anything bigger than the size's pixels, so a larger picture stored here
    // would never be served.
    if (picture.isNull() || picture.width() > pixels || picture.height() > pixels) {
        if (error)
            *error = QStringLiteral("no picture of at most %1 pixels to store").arg(pixels);
        return false;
    }
    png_text::Entries entries = facts_of(file);
    if (!mime.isEmpty())
        entries.append({ kMime, mime });
    if (original.isValid()) {
        entries.append({ kWidth, QString::number(original.width()) });
        entries.append({ kHeight, QString::number(original.height()) });
    }
    entries.append({ kSoftware, QStringLiteral("Vellamorine " VELLAMORINE_VERSION) });
    const std::optional<QByteArray> png = png_text::with_entries(encoded_png(picture), entries);
    if (!png) {
        if (error)
            *error = QStringLiteral("the picture could not be encoded as PNG");
        return false;
    }
    return cache_files::write_private_file(thumbnail_path(file.uri, size), *png, error);
}

bool ThumbnailCache::store_failure(
    const CachedFile &file, const RecordedFailure &failure, QString *error) const
{
    if (inside_root(file.path))
        return true;
    // The facts need a PNG to carry them, so a single transparent pixel serves as the picture.
    QImage dot(1, 1, QImage::Format_ARGB32);
    dot.fill(Qt::transparent);
    png_text::Entries entries = facts_of(file);
    entries.append({ kFailure, thumbnail_failure_key(failure.failure) });
    if (!failure.detail.isEmpty())
        entries.append({ kDetail, failure.detail });
    entries.append({ kSoftware, QStringLiteral("Vellamorine " VELLAMORINE_VERSION) });
    const std::optional<QByteArray> png = png_text::with_entries(encoded_png(dot), entries);
    if (!png) {
        if (error)
            *error = QStringLiteral("the failure entry could not be encoded as PNG");
        return false;
    }
    return cache_files::write_private_file(failure_path(file.uri), *png, error);
}
