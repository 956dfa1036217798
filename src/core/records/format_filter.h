#pragma once

#include <QString>

#include <optional>

// Which media files a run takes: all of them, photos only (stills and raw files) or videos only.
enum class FormatFilter { All, Photo, Video };

// "all", "photo", "video": the text of the command line's --filter and of the JSON.
QString format_filter_text(FormatFilter filter);
// A typed filter, blanks around it and letter case ignored; nothing for any other text.
std::optional<FormatFilter> parse_format_filter(const QString &text);
// The settings file stores the filter as the window's list index: 0 all, 1 photos, 2 videos (any
// other index is all).
FormatFilter format_filter_from_index(int index);
int format_filter_index(FormatFilter filter);
