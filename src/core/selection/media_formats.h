#pragma once

#include "naming/shot_units.h"
#include "records/format_filter.h"

#include <QSet>
#include <QString>

// The supported extensions, lower case with their leading dot. Photos are stills and raw files.
const QSet<QString> &get_raw_extensions();
const QSet<QString> &get_photo_extensions();
const QSet<QString> &get_video_extensions();
const QSet<QString> &get_supported_extensions();
// The extensions a filter takes: photos, videos, or every supported one.
const QSet<QString> &get_extensions_for_filter(FormatFilter format_filter);

// Files that carry a media file's edits or companion data and are named after it (".xmp" from raw
// developers, ".aae" from phones, ".thm" thumbnails, ".srt" flight logs). Never media of their own.
const QSet<QString> &get_sidecar_extensions();

// A file's part in a shot: the raw files, and the stills and video a Live Photo is made of.
ShotRole shot_role_of_extension(const QString &lower_extension);

// "*.3fr *.3FR *.3g2 ..." for file dialogs: both cases, since some dialogs match patterns exactly.
QString media_dialog_patterns();
