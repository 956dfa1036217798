#pragma once

#include "records/app_types.h"
#include "records/local_date_time.h"
#include "records/platform.h"

#include <QString>

#include <optional>

// What the metadata of one file says, typed: the values the program uses, as both readers hand
// them over (ExifTool's row read into them, the native reader filling them itself). Texts are
// made from them only where they are shown or stored.
struct MetadataFacts {
    LocalDateTime capture_time; // from the first place that holds one
    // The texts that may call a still a panorama, and its size in pixels (none when not given or
    // not a number).
    QString keywords;
    QString image_description;
    QString user_comment;
    std::optional<qint64> width;
    std::optional<qint64> height;
    QString video_duration; // HHMMSS, or empty
    // The camera, as the file names it (each empty when not given).
    QString make;
    QString model;
    QString serial;

    friend bool operator==(const MetadataFacts &, const MetadataFacts &) = default;
};

// A capture time moved by the time-zone offset; nothing when that leaves the years 1 to 9999 (a
// name holds four digits of year).
std::optional<LocalDateTime> shifted_capture_time(const LocalDateTime &time, int tz_offset_minutes);

// A path in the platform's own form (backslashes on Windows).
QString platform_path_form(const QString &path, OsPlatform platform = current_platform());

// The record of `path` from its facts, whose capture time is already moved by the offset: the
// folder's label, the panorama tests and the camera.
FileInfo record_from_facts(const QString &path, const MetadataFacts &facts);
