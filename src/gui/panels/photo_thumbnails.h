#pragma once

#include "thumbnails/thumbnail_paths.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

class ThumbnailService;
struct PathMove;

// The window's door to the shared thumbnail cache: pictures of files made off the window thread,
// and the cache's thumbnails carried along after renames. Its header names no engine record, so
// the preview (which knows the engine's rows) and the window can both use it.
class PhotoThumbnails final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhotoThumbnails)

public:
    // The desktop's cache ($XDG_CACHE_HOME/thumbnails), or the one below `cache_root`.
    explicit PhotoThumbnails(QObject *parent = nullptr);
    PhotoThumbnails(const QString &cache_root, QObject *parent);
    ~PhotoThumbnails() override;

    // Asks for a file's picture (picture_ready answers); a path asked for and not answered yet is
    // not asked for twice.
    void request(const QString &path, ThumbnailSize size);
    // Drops the unanswered requests for the path.
    void cancel(const QString &path);
    // Requests waiting or being made.
    int unanswered() const;

    // After a rename, its rollback or an undo: the renames made on disk, in their order. The cache
    // follows them on a thread of its own; the run is over and nothing waits for it.
    void follow_renames(const QList<PathMove> &moves);

signals:
    // `image` is null when the file gave no picture; `reason` then says why (user's language).
    void picture_ready(const QString &path, ThumbnailSize size, const QImage &image, const QString &reason);
    // One list of renames was followed: thumbnails moved, and those left behind with the first reason.
    void renames_followed(int moved, int failed, const QString &first_error);

private:
    ThumbnailService *m_service = nullptr;
};
