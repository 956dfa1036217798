/*
 * Answers a request for a thumbnail from the cache if it can and decodes the file only when it
 * must. The facts that cached_file takes at the start serve each later lookup and write, so a
 * stored entry describes the file as it was before decoding. The MIME type picks one of three
 * picture sources, and its result goes back to the cache as a picture or a lasting failure.
 * Nothing is kept here between calls.
 */
#include "thumbnails/thumbnail_maker.h"

#include <QMimeDatabase>

namespace {

ThumbnailOutcome failed(ThumbnailFailure failure, const QString &detail = QString(),
    ThumbnailSource source = ThumbnailSource::None)
{
    ThumbnailOutcome outcome;
    outcome.failure = failure;
    outcome.detail = detail;
    outcome.source = source;
    return outcome;
}

bool stop_asked(const std::atomic_bool *cancelled)
{
    // Relaxed order is enough, as the flag guards no other data; a null pointer means the request
    // cannot be cancelled.
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

} // namespace

ThumbnailOutcome make_thumbnail(
    const QString &path, ThumbnailSize size, const ThumbnailCache &cache, const std::atomic_bool *cancelled)
{
    ThumbnailFailure why = ThumbnailFailure::None;
    QString detail;
    const std::optional<CachedFile> file = cached_file(path, &why, &detail);
    if (!file)
        return failed(why, detail);

    const int pixels = thumbnail_pixels(size);
    for (const ThumbnailSize kept : kThumbnailSizes) {
        // Smaller thumbnails would have to be enlarged, so they are passed over: a request for 256
        // pixels skips a 128 one but takes a 512 one and scales it down.
        if (thumbnail_pixels(kept) < pixels)
            continue;
        const QImage cached = cache.read(*file, kept);
        if (!cached.isNull()) {
            ThumbnailOutcome outcome;
            outcome.image = picture_sources::fitted(cached, pixels);
            outcome.source = ThumbnailSource::Cache;
            return outcome;
        }
    }
    // Asked only after the pictures, so a valid thumbnail wins over a noted failure.
    if (const std::optional<RecordedFailure> recorded = cache.recorded_failure(*file))
        return failed(recorded->failure, recorded->detail, ThumbnailSource::FailureEntry);
    // The last look at the flag: once decoding starts, it runs to its end.
    if (stop_asked(cancelled))
        return failed(ThumbnailFailure::Cancelled);

    const QString mime = QMimeDatabase().mimeTypeForFile(file->path).name();
    MadePicture made;
    switch (picture_sources::family_of(file->path, mime)) {
    case picture_sources::Family::Video:
        made = picture_sources::from_video(file->path, pixels);
        break;
    case picture_sources::Family::Heif:
        made = picture_sources::from_heif(file->path, pixels);
        break;
    case picture_sources::Family::Still:
        made = picture_sources::from_still(file->path, mime, pixels);
        break;
    }

    ThumbnailOutcome outcome;
    outcome.source = made.source;
    if (made.image.isNull()) {
        // A source that gave neither picture nor reason counts as Damaged, so the user still gets
        // an explanation.
        outcome = failed(
            made.failure == ThumbnailFailure::None ? ThumbnailFailure::Damaged : made.failure, made.detail);
        if (is_lasting(outcome.failure) && !cache.holds(file->path))
            cache.store_failure(
                *file, RecordedFailure { outcome.failure, outcome.detail }, &outcome.cache_error);
        return outcome;
    }
    outcome.image = made.image;
    // The work is done: a request cancelled meanwhile still leaves its thumbnail for the next reader.
    if (!cache.holds(file->path))
        cache.store(*file, size, outcome.image, mime, made.original, &outcome.cache_error);
    return outcome;
}
