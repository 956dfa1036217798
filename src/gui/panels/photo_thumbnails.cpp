/*
 * Passes requests, cancellations and finished renames on to the thumbnail service it creates, and
 * hands the service's answers back as its own signals.
 */
#include "panels/photo_thumbnails.h"

#include "thumbnails/thumbnail_service.h"

#include <QThread>

PhotoThumbnails::PhotoThumbnails(QObject *parent)
    : PhotoThumbnails(default_thumbnail_root(), parent)
{
}

// The service gets half the ideal thread count, held between 1 and 2: one core gives 1, four give
// 2, and sixteen still give 2.
PhotoThumbnails::PhotoThumbnails(const QString &cache_root, QObject *parent)
    : QObject(parent)
    , m_service(new ThumbnailService(
          // Half the machine at most: the window and a rename keep the rest.
          ThumbnailCache(cache_root), qBound(1, QThread::idealThreadCount() / 2, 2), this))
{
    connect(m_service, &ThumbnailService::thumbnail_ready, this, &PhotoThumbnails::picture_ready);
    // The report is unpacked into plain values, so receivers need not know its type.
    connect(m_service, &ThumbnailService::renames_followed, this, [this](const ThumbnailMoveReport &report) {
        emit renames_followed(report.moved, report.failed, report.first_error);
    });
}

PhotoThumbnails::~PhotoThumbnails() = default;

void PhotoThumbnails::request(const QString &path, ThumbnailSize size)
{
    m_service->request(path, size);
}

void PhotoThumbnails::cancel(const QString &path)
{
    m_service->cancel(path);
}

int PhotoThumbnails::unanswered() const
{
    return m_service->unanswered();
}

void PhotoThumbnails::follow_renames(const QList<PathMove> &moves)
{
    if (!moves.isEmpty())
        m_service->follow_renames(moves);
}
