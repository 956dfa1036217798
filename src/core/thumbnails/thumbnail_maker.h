#pragma once

#include "thumbnails/picture_sources.h"
#include "thumbnails/thumbnail_cache.h"

#include <QImage>
#include <QString>

#include <atomic>

// What one request for a file's picture gave.
struct ThumbnailOutcome {
    QImage image; // upright, its longest side at most the size's pixels; null when the file gave none
    ThumbnailSource source = ThumbnailSource::None;
    ThumbnailFailure failure = ThumbnailFailure::None;
    QString detail; // the library's words when it failed (English)
    QString cache_error; // why the shared cache could not be written; the picture is made all the same

    // The reason shown to the user for a missing picture, in the user's language; empty with a picture.
    QString reason() const { return image.isNull() ? thumbnail_failure_text(failure, detail) : QString(); }
};

// A file's picture, fastest source first: a valid thumbnail of the cache (the size asked for, or a
// bigger one scaled down), this program's note that the file gives none, then the file itself
// (see picture_sources). A picture made from the file is written to the cache at the size asked
// for, a lasting failure is noted there; nothing is written for a file inside the cache. Blocks:
// run it off the GUI thread. `cancelled` is looked at between the steps.
ThumbnailOutcome make_thumbnail(const QString &path, ThumbnailSize size, const ThumbnailCache &cache,
    const std::atomic_bool *cancelled = nullptr);
