/*
 * Works out where a file's thumbnail lives in the shared cache. A path becomes a URI, the URI
 * becomes a hash, and a caller joins root, size folder, hash and extension into the file name. The
 * functions keep no state; only the root depends on the environment.
 */
#include "thumbnails/thumbnail_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string_view>

int thumbnail_pixels(ThumbnailSize size)
{
    switch (size) {
    case ThumbnailSize::Normal:
        return 128;
    case ThumbnailSize::Large:
        return 256;
    case ThumbnailSize::XLarge:
        return 512;
    case ThumbnailSize::XXLarge:
        return 1024;
    }
    // Reached only by a value outside the enum. It falls back to Normal's pixels, as
    // thumbnail_folder_name falls back to Normal's folder, so the two still agree.
    return 128;
}

QString thumbnail_folder_name(ThumbnailSize size)
{
    switch (size) {
    case ThumbnailSize::Normal:
        return QStringLiteral("normal");
    case ThumbnailSize::Large:
        return QStringLiteral("large");
    case ThumbnailSize::XLarge:
        return QStringLiteral("x-large");
    case ThumbnailSize::XXLarge:
        return QStringLiteral("xx-large");
    }
    return QStringLiteral("normal");
}

QByteArray thumbnail_uri(const QString &path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kKept = "!$&'()*+,-./:=@_~";
    // Encoding works on the file name's bytes, not its characters. A relative path is resolved
    // against the current directory first; symbolic links are not followed.
    const QByteArray bytes = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QByteArray uri("file://");
    // Room for the worst case, three characters for each byte, so the loop does not need to
    // reallocate.
    uri.reserve(uri.size() + bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
            || (byte >= '0' && byte <= '9') || (byte != 0 && kKept.find(c) != std::string_view::npos);
        if (kept) {
            uri += c;
        } else {
            uri += '%';
            // The high four bits come first, then the low four: a space (0x20) becomes %20, and
            // the bytes C3 A9 become %C3%A9.
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0x0F];
        }
    }
    return uri;
}

QString thumbnail_hash(const QByteArray &uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
}

QString default_thumbnail_root()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || QDir::isRelativePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return QDir::cleanPath(cache + QStringLiteral("/thumbnails"));
}

QString thumbnail_failure_folder_name()
{
    // The version is part of the name, so each version notes its failures in a folder of its own,
    // one level below "fail".
    return QStringLiteral("fail/vellamorine-" VELLAMORINE_VERSION);
}
