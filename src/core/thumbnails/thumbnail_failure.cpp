/*
 * Sorts failures into lasting and passing ones and gives each two texts: a translated sentence for
 * the user and a fixed key for the cache's failure entries. The key is read back by comparing it
 * with what the writing function returns, so the names stand in one place only. A new enumerator
 * needs a case in both switches, a place in the lookup list and a decision in is_lasting. No state
 * is kept.
 */
#include "thumbnails/thumbnail_failure.h"

#include <QCoreApplication>

// Whatever is not named here counts as passing and is tried again at the next request;
// make_thumbnail notes only failures that pass this test.
bool is_lasting(ThumbnailFailure failure)
{
    return failure == ThumbnailFailure::Unsupported || failure == ThumbnailFailure::Damaged
        || failure == ThumbnailFailure::NoVideoFrame;
}

QString thumbnail_failure_text(ThumbnailFailure failure, const QString &detail)
{
    // The sentences arrive as plain pointers, so the calls mark them with QT_TRANSLATE_NOOP for
    // the translation tools, in the same "Thumbnails" context. Translators get the whole sentence,
    // with %1 for the detail.
    const auto with_detail = [&detail](const char *plain, const char *detailed) {
        return detail.isEmpty() ? QCoreApplication::translate("Thumbnails", plain)
                                : QCoreApplication::translate("Thumbnails", detailed).arg(detail);
    };
    switch (failure) {
    case ThumbnailFailure::None:
        return QString();
    case ThumbnailFailure::Missing:
        return QCoreApplication::translate("Thumbnails", "The file is no longer there.");
    case ThumbnailFailure::Unreadable:
        return with_detail(QT_TRANSLATE_NOOP("Thumbnails", "The file cannot be read."),
            QT_TRANSLATE_NOOP("Thumbnails", "The file cannot be read: %1"));
    case ThumbnailFailure::Unsupported:
        return QCoreApplication::translate("Thumbnails", "No picture can be made of this type of file.");
    case ThumbnailFailure::Damaged:
        return with_detail(QT_TRANSLATE_NOOP("Thumbnails", "The picture in the file cannot be decoded."),
            QT_TRANSLATE_NOOP("Thumbnails", "The picture in the file cannot be decoded: %1"));
    case ThumbnailFailure::NoVideoFrame:
        return with_detail(QT_TRANSLATE_NOOP("Thumbnails", "No frame of the video can be read."),
            QT_TRANSLATE_NOOP("Thumbnails", "No frame of the video can be read: %1"));
    case ThumbnailFailure::Cancelled:
        return QCoreApplication::translate("Thumbnails", "The picture was no longer needed.");
    }
    // Reached only by a value outside the enumeration. Without a default case, the compiler can
    // warn about a forgotten enumerator.
    return QString();
}

// These names are stored on disk: after a renaming, recorded_failure would no longer know the old
// key and would report Unsupported.
QString thumbnail_failure_key(ThumbnailFailure failure)
{
    switch (failure) {
    case ThumbnailFailure::None:
        return QStringLiteral("none");
    case ThumbnailFailure::Missing:
        return QStringLiteral("missing");
    case ThumbnailFailure::Unreadable:
        return QStringLiteral("unreadable");
    case ThumbnailFailure::Unsupported:
        return QStringLiteral("unsupported");
    case ThumbnailFailure::Damaged:
        return QStringLiteral("damaged");
    case ThumbnailFailure::NoVideoFrame:
        return QStringLiteral("no-video-frame");
    case ThumbnailFailure::Cancelled:
        return QStringLiteral("cancelled");
    }
    return QString();
}

std::optional<ThumbnailFailure> thumbnail_failure_from_key(const QString &key)
{
    for (const ThumbnailFailure failure : { ThumbnailFailure::None, ThumbnailFailure::Missing,
             ThumbnailFailure::Unreadable, ThumbnailFailure::Unsupported, ThumbnailFailure::Damaged,
             ThumbnailFailure::NoVideoFrame, ThumbnailFailure::Cancelled }) {
        // The match is exact, including case: "damaged" gives Damaged, "Damaged" gives nothing.
        if (thumbnail_failure_key(failure) == key)
            return failure;
    }
    return std::nullopt;
}
