/*
 * Carries cached thumbnails over to the new names of renamed files. Each move's two paths become
 * URIs and then hashed file names; in each folder that exists, the target name is cleared, the old
 * PNG is read and checked, a copy with the new URI is written, and only then is the old file
 * deleted. A failure is counted in the report and the loop goes on with the next folder. Moves
 * must stay in list order: with a to b followed by b to c, the second step picks up what the first
 * one wrote.
 */
#include "thumbnails/thumbnail_moves.h"

#include "thumbnails/cache_files.h"
#include "thumbnails/png_text.h"

#include <QDir>
#include <QFileInfo>

namespace {

// 16,777,216 bytes, the limit handed to the reader. A source it returns nothing for is skipped
// without counting as a failure.
constexpr qint64 kMaxThumbnailBytes = 16 * 1024 * 1024;
const QByteArray kUri = QByteArrayLiteral("Thumb::URI");

// Every failure is counted, but only the first non-empty text is kept.
void note_failure(ThumbnailMoveReport &report, const QString &error)
{
    ++report.failed;
    if (report.first_error.isEmpty())
        report.first_error = error;
}

} // namespace

ThumbnailMoveReport move_thumbnails(const PathMoves &moves, const ThumbnailCache &cache)
{
    return move_thumbnails(moves, cache.root());
}

ThumbnailMoveReport move_thumbnails(const PathMoves &moves, const QString &cache_root)
{
    ThumbnailMoveReport report;
    // Only the folders that are there: a cache that was never filled costs one look per folder.
    const QString root = QDir::cleanPath(QFileInfo(cache_root).absoluteFilePath());
    QStringList folders;
    for (const ThumbnailSize size : kThumbnailSizes)
        folders.append(root + u'/' + thumbnail_folder_name(size));
    folders.append(root + u'/' + thumbnail_failure_folder_name());
    folders.removeIf([](const QString &folder) { return !QFileInfo(folder).isDir(); });
    if (folders.isEmpty())
        return report;

    for (const PathMove &move : moves) {
        if (move.from.isEmpty() || move.to.isEmpty())
            continue;
        const QByteArray from_uri = thumbnail_uri(move.from);
        const QByteArray to_uri = thumbnail_uri(move.to);
        // Two spellings of one path, such as /a/./b.png and /a/b.png, give the same URI. Without
        // this skip the removal below would delete the very thumbnail that should be kept.
        if (from_uri == to_uri)
            continue;
        const QString from_name = u'/' + thumbnail_hash(from_uri) + QStringLiteral(".png");
        const QString to_name = u'/' + thumbnail_hash(to_uri) + QStringLiteral(".png");
        for (const QString &folder : folders) {
            QString error;
            // Runs before the source is looked at, so a stale target goes even when the renamed
            // file has no thumbnail of its own.
            if (!cache_files::remove_entry(folder + to_name, &error)) {
                note_failure(report, error);
                continue;
            }
            const QString source = folder + from_name;
            const std::optional<QByteArray> bytes = cache_files::read_small_file(source, kMaxThumbnailBytes);
            if (!bytes)
                continue;
            // A file under this name that is not the old URI's thumbnail is not ours to move.
            const auto entries = png_text::read(*bytes);
            if (!entries || entries->value(kUri) != QLatin1String(from_uri))
                continue;
            const std::optional<QByteArray> moved
                = png_text::with_entries(*bytes, { { kUri, QString::fromLatin1(to_uri) } });
            if (!moved || !cache_files::write_private_file(folder + to_name, *moved, &error)) {
                // When the rewrite gave nothing, no write was tried and `error` has no text, so
                // the reason is built here from the source path.
                note_failure(report, moved ? error : QStringLiteral("%1: damaged PNG file").arg(source));
                continue;
            }
            // The result is ignored on purpose of the count: the new file is already in place, so
            // the entry counts as moved even if the old one stays.
            cache_files::remove_entry(source, nullptr);
            ++report.moved;
        }
    }
    return report;
}
