/*
 * Holds the tables of file extensions that decide which files count as media, raw, video or
 * sidecar, and answers questions built on them. The photo table takes in the raw one, and the
 * supported table joins photos and videos, so an extension added to a narrow table reaches the
 * wider ones. Each table is a function-local static, built on first use and then handed out by
 * reference.
 */
#include "selection/media_formats.h"

#include <QStringList>

#include <algorithm>

const QSet<QString> &get_raw_extensions()
{
    static const QSet<QString> set
        = { ".3fr", ".arw", ".cr2", ".cr3", ".crw", ".dcr", ".dng", ".erf", ".iiq", ".kdc", ".mrw", ".nef",
              ".nrw", ".orf", ".pef", ".raf", ".raw", ".rw2", ".rwl", ".sr2", ".srf", ".srw", ".x3f" };
    return set;
}

const QSet<QString> &get_photo_extensions()
{
    static const QSet<QString> set = QSet<QString> {
        ".avif", ".bmp", ".gif", ".heic", ".heif", ".jpeg", ".jpg", ".jxl", ".png", ".tif", ".tiff", ".webp"
    } | get_raw_extensions();
    return set;
}

const QSet<QString> &get_video_extensions()
{
    static const QSet<QString> set = { ".3g2", ".3gp", ".avi", ".m2ts", ".m4v", ".mkv", ".mov", ".mp4",
        ".mpeg", ".mpg", ".mts", ".webm" };
    return set;
}

const QSet<QString> &get_supported_extensions()
{
    static const QSet<QString> set = get_photo_extensions() | get_video_extensions();
    return set;
}

const QSet<QString> &get_extensions_for_filter(FormatFilter format_filter)
{
    switch (format_filter) {
    case FormatFilter::Photo:
        return get_photo_extensions();
    case FormatFilter::Video:
        return get_video_extensions();
    // Leaves the switch to share the closing return with any value outside the enum.
    case FormatFilter::All:
        break;
    }
    return get_supported_extensions();
}

const QSet<QString> &get_sidecar_extensions()
{
    static const QSet<QString> set = { ".aae", ".srt", ".thm", ".xmp" };
    return set;
}

ShotRole shot_role_of_extension(const QString &lower_extension)
{
    // Raw is tested first, so naming::live_photo_role gets only the other extensions. The tables
    // are lower case: ".NEF" would miss.
    if (get_raw_extensions().contains(lower_extension))
        return ShotRole::Raw;
    return naming::live_photo_role(lower_extension);
}

QString media_dialog_patterns()
{
    QStringList extensions(get_supported_extensions().cbegin(), get_supported_extensions().cend());
    // A QSet has no fixed order, so sorting keeps the pattern text the same from run to run.
    extensions.sort();
    QStringList patterns;
    for (const QString &extension : std::as_const(extensions))
        patterns << QLatin1Char('*') + extension << QLatin1Char('*') + extension.toUpper();
    return patterns.join(QLatin1Char(' '));
}
