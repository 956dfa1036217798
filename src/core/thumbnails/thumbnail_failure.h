#pragma once

#include <QString>

#include <optional>

// Why a file gave no picture.
enum class ThumbnailFailure : quint8 {
    None,
    Missing, // no regular file at the path
    Unreadable, // the file cannot be opened
    Unsupported, // no source knows this type of file
    Damaged, // a source knows the type but could not decode the file
    NoVideoFrame, // no frame of the video could be read
    Cancelled,
};

// A failure that stays until the file changes, as the cache's failure entries keep it.
struct RecordedFailure {
    ThumbnailFailure failure = ThumbnailFailure::Unsupported;
    QString detail; // the library's own words (English), may be empty
};

// Whether a failure belongs to the file itself (noted in the cache, not tried again until the file
// changes) rather than to the moment (a missing or locked file, a cancelled request).
bool is_lasting(ThumbnailFailure failure);

// The reason shown to the user, in the user's language; empty for None.
QString thumbnail_failure_text(ThumbnailFailure failure, const QString &detail = QString());

// The failure's name in a failure entry ("damaged", ...), and back (nothing for an unknown name).
QString thumbnail_failure_key(ThumbnailFailure failure);
std::optional<ThumbnailFailure> thumbnail_failure_from_key(const QString &key);
