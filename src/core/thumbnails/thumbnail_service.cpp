/*
 * Queues requests for pictures, makes them on a thread pool and answers on the service's own
 * thread. request() appends to m_pending, start_next() moves jobs into m_running and starts their
 * tasks, and each task posts a call to finish(), which frees the slot and starts the next job. The
 * two containers have no lock because only the service's thread touches them; a task works on
 * copies and shares just the atomic cancel flag. Renames go through a separate pool, so they do
 * not take up a picture slot.
 */
#include "thumbnails/thumbnail_service.h"

#include "thumbnails/thumbnail_maker.h"

#include <QThread>

#include <algorithm>

namespace {

// Pictures are made at most two at a time: the machine stays free for the window and the renames.
int default_running()
{
    // One thread gives 0, raised to 1; two give 1; eight give 4, lowered to 2.
    return qBound(1, QThread::idealThreadCount() / 2, 2);
}

} // namespace

ThumbnailService::ThumbnailService(QObject *parent)
    : ThumbnailService(ThumbnailCache(), default_running(), parent)
{
}

ThumbnailService::ThumbnailService(const ThumbnailCache &cache, int max_running, QObject *parent)
    : QObject(parent)
    , m_cache(cache)
    , m_max_running(qMax(1, max_running))
{
    m_pool.setMaxThreadCount(m_max_running);
    m_mover.setMaxThreadCount(1);
}

ThumbnailService::~ThumbnailService()
{
    m_pending.clear();
    for (Job &job : m_running)
        *job.cancelled = true;
    // Both waits must end before the members go away, since running tasks still use `this`.
    // Answers posted meanwhile are discarded with the object, so finish() does not run for them.
    m_pool.waitForDone();
    m_mover.waitForDone();
}

void ThumbnailService::request(const QString &path, ThumbnailSize size)
{
    // A cancelled job that is still running does not count as the same request, so asking again
    // after a cancel queues a new job.
    const auto same = [&](const Job &job) { return job.path == path && job.size == size && !*job.cancelled; };
    if (std::any_of(m_pending.cbegin(), m_pending.cend(), same)
        || std::any_of(m_running.cbegin(), m_running.cend(), same))
        return;
    m_pending.append(Job { m_next_id++, path, size, std::make_shared<std::atomic_bool>(false) });
    start_next();
}

void ThumbnailService::cancel(const QString &path)
{
    const bool dropped = m_pending.removeIf([&](const Job &job) { return job.path == path; }) > 0;
    for (Job &job : m_running) {
        if (job.path == path)
            *job.cancelled = true;
    }
    // With a job still running, idle() is left to finish(). If nothing was dropped here, nothing
    // changed and no signal is due.
    if (dropped && m_pending.isEmpty() && m_running.isEmpty())
        emit idle();
}

void ThumbnailService::cancel_all()
{
    const bool dropped = !m_pending.isEmpty();
    m_pending.clear();
    for (Job &job : m_running)
        *job.cancelled = true;
    if (dropped && m_running.isEmpty())
        emit idle();
}

void ThumbnailService::start_next()
{
    while (m_running.size() < m_max_running && !m_pending.isEmpty()) {
        const Job job = m_pending.takeFirst();
        // Entered before the task starts, so the slot counts at once and finish() can look the job
        // up by its id.
        m_running.insert(job.id, job);
        const ThumbnailCache cache = m_cache;
        m_pool.start([this, job, cache] {
            const ThumbnailOutcome outcome = make_thumbnail(job.path, job.size, cache, job.cancelled.get());
            // The service outlives this task (its destructor waits), so the answer finds it.
            QMetaObject::invokeMethod(
                this,
                [this, id = job.id, reason = outcome.reason(), image = outcome.image,
                    error = outcome.cache_error] { finish(id, reason, image, error); },
                Qt::QueuedConnection);
        });
    }
}

void ThumbnailService::finish(
    quint64 id, const QString &image_reason, const QImage &image, const QString &cache_error)
{
    // Taking the job out frees its slot, cancelled or not, and the next one starts before any
    // signal runs a receiver's code.
    const Job job = m_running.take(id);
    start_next();
    if (!cache_error.isEmpty() && !m_cache_error_said) {
        m_cache_error_said = true;
        emit cache_not_written(cache_error);
    }
    // The flag is read now, not when the picture was made, so a cancel() that comes while the
    // answer is queued still silences it.
    if (job.cancelled && !*job.cancelled)
        emit thumbnail_ready(job.path, job.size, image, image_reason);
    // Tested last: a receiver of thumbnail_ready may have made a new request, and then the service
    // is not idle.
    if (m_pending.isEmpty() && m_running.isEmpty())
        emit idle();
}

void ThumbnailService::follow_renames(const PathMoves &moves)
{
    const ThumbnailCache cache = m_cache;
    m_mover.start([this, moves, cache] {
        const ThumbnailMoveReport report = move_thumbnails(moves, cache);
        QMetaObject::invokeMethod(
            this, [this, report] { emit renames_followed(report); }, Qt::QueuedConnection);
    });
}
