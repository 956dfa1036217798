/*
 * Converts the format filter to and from its text and its index; unknown text gives no value, an
 * unknown index gives All.
 */
#include "records/format_filter.h"

QString format_filter_text(FormatFilter filter)
{
    switch (filter) {
    case FormatFilter::Photo:
        return QStringLiteral("photo");
    case FormatFilter::Video:
        return QStringLiteral("video");
    case FormatFilter::All:
        break;
    }
    return QStringLiteral("all");
}

std::optional<FormatFilter> parse_format_filter(const QString &text)
{
    // " PHOTO " parses as Photo, since outer spaces and letter case are ignored.
    const QString name = text.trimmed();
    for (FormatFilter filter : { FormatFilter::All, FormatFilter::Photo, FormatFilter::Video }) {
        if (name.compare(format_filter_text(filter), Qt::CaseInsensitive) == 0)
            return filter;
    }
    return std::nullopt;
}

FormatFilter format_filter_from_index(int index)
{
    switch (index) {
    case 1:
        return FormatFilter::Photo;
    case 2:
        return FormatFilter::Video;
    default:
        return FormatFilter::All;
    }
}

int format_filter_index(FormatFilter filter)
{
    // Reverses format_filter_from_index only while the enum numbers Photo 1 and Video 2.
    return static_cast<int>(filter);
}
