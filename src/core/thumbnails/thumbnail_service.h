#pragma once

#include "records/path_move.h"
#include "thumbnails/thumbnail_cache.h"
#include "thumbnails/thumbnail_moves.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>

// Makes files' pictures on threads of its own, a few at a time, and answers on the thread it lives
// on (the window's, or the command-line tool's event loop). Requests are served in the order made;
// a cancelled one that is being made runs to its end (its thumbnail still goes to the cache) but
// is not answered. It also follows renames in the cache, one list after the other.
class ThumbnailService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThumbnailService)

public:
    explicit ThumbnailService(QObject *parent = nullptr);
    // `max_running`: how many pictures are made at once (at least one).
    ThumbnailService(const ThumbnailCache &cache, int max_running, QObject *parent = nullptr);
    // Drops what is pending and waits for the pictures being made.
    ~ThumbnailService() override;

    // Asks for a file's picture; thumbnail_ready answers. A file and size already asked for and not
    // answered yet is not asked for twice.
    void request(const QString &path, ThumbnailSize size);
    // Drops every unanswered request for the path (all sizes), or for every path.
    void cancel(const QString &path);
    void cancel_all();
    // Requests waiting or being made (a cancelled one being made counts until it ends).
    int unanswered() const { return int(m_pending.size() + m_running.size()); }

    // Moves the cache's thumbnails after renames made on disk (moves in the order made); lists are
    // followed one after the other, off the calling thread; renames_followed reports each list.
    void follow_renames(const PathMoves &moves);

signals:
    // `image` is null when the file gave no picture, and `reason` then says why (user's language).
    void thumbnail_ready(const QString &path, ThumbnailSize size, const QImage &image, const QString &reason);
    // The cache could not be written (the pictures are made all the same); said once per service.
    void cache_not_written(const QString &reason);
    // Nothing is waiting or being made any more.
    void idle();
    void renames_followed(const ThumbnailMoveReport &report);

private:
    struct Job {
        quint64 id = 0;
        QString path;
        ThumbnailSize size = ThumbnailSize::Normal;
        std::shared_ptr<std::atomic_bool> cancelled;
    };

    void start_next();
    void finish(quint64 id, const QString &image_reason, const QImage &image, const QString &cache_error);

    ThumbnailCache m_cache;
    QThreadPool m_pool;
    QThreadPool m_mover; // one thread: lists of renames are followed in order
    QList<Job> m_pending;
    QHash<quint64, Job> m_running;
    quint64 m_next_id = 1;
    int m_max_running = 2;
    bool m_cache_error_said = false;
};
