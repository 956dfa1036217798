#pragma once

#include "thumbnails/thumbnail_failure.h"
#include "thumbnails/thumbnail_paths.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// A file as the cache knows it: taken once, before its picture is made, so that a file changed
// meanwhile gets a thumbnail that no reader takes for valid.
struct CachedFile {
    QString path; // absolute and clean
    QByteArray uri;
    qint64 mtime = 0; // seconds since the epoch, as the file system gives them
    qint64 size = 0;
};

// The regular file at `path` as the cache knows it, or why there is none to make a picture of.
std::optional<CachedFile> cached_file(const QString &path, ThumbnailFailure *why, QString *detail);

// The shared thumbnail cache below one root folder ($XDG_CACHE_HOME/thumbnails by default): a
// thumbnail is valid for a file while its Thumb::URI and Thumb::MTime (and its Thumb::Size, when it
// has one) match the file. Nothing is ever written for a file inside the root. Safe to use from
// several threads at once: every write goes to a temporary file first.
class ThumbnailCache
{
public:
    explicit ThumbnailCache(QString root = default_thumbnail_root());

    const QString &root() const { return m_root; }
    QString thumbnail_path(const QByteArray &uri, ThumbnailSize size) const;
    QString failure_path(const QByteArray &uri) const;
    // Whether the path lies inside the root (the cache must never make thumbnails of itself).
    bool holds(const QString &path) const;

    // The valid thumbnail of this size, or a null image.
    QImage read(const CachedFile &file, ThumbnailSize size) const;
    // What this program noted when it last failed on the file as it is now, if it did.
    std::optional<RecordedFailure> recorded_failure(const CachedFile &file) const;

    // Writes the picture (its longest side at most the size's pixels) with the file's facts; the
    // original's size is noted when known. False and the reason when the cache cannot be written.
    bool store(const CachedFile &file, ThumbnailSize size, const QImage &picture, const QString &mime,
        QSize original, QString *error) const;
    // Notes that no picture can be made of the file as it is now.
    bool store_failure(const CachedFile &file, const RecordedFailure &failure, QString *error) const;

private:
    bool inside_root(const QString &clean_path) const;

    QString m_root;
    QString m_canonical_root;
};
