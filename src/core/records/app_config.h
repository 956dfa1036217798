#pragma once

#include "records/format_filter.h"
#include "records/name_template.h"

#include <QString>

// Start-up constants: the values every window-built configuration passes through unchanged, and
// the values a worker uses when it is given no configuration.
inline constexpr int DAILY_INDEX_DIGITS = 3;
inline constexpr bool AUTO_ROLLBACK_ON_ERROR = true;
inline constexpr const char *CONFLICT_POLICY = "unique_suffix";
inline constexpr const char *UNDO_LOG_DIRNAME = "vellamorine_recovery";
inline constexpr const char *UNDO_LOG_PREFIX = "rename_undo_";

struct AppConfig {
    int daily_index_digits = DAILY_INDEX_DIGITS;
    NameTemplate naming_template = DEFAULT_NAME_TEMPLATE;
    // Which media files a run takes.
    FormatFilter format_filter = FormatFilter::All;
    int tz_offset_minutes = 0;
    QString conflict_policy = QString::fromLatin1(CONFLICT_POLICY);
    bool auto_rollback_on_error = AUTO_ROLLBACK_ON_ERROR;
    QString undo_log_dirname = QString::fromLatin1(UNDO_LOG_DIRNAME);
    QString undo_log_prefix = QString::fromLatin1(UNDO_LOG_PREFIX);
    // Capture times of unchanged files come from the metadata cache instead of ExifTool.
    bool use_metadata_cache = true;
    // "Read photos with ExifTool only": stills are not read natively with libexiv2.
    bool exiftool_only = false;
};
