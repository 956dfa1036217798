#pragma once

#include "records/name_template.h"

#include "records/app_types.h"
#include "records/platform.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The renaming rules, pure functions of their inputs.
namespace naming {

inline const QString LIVE_MARKER = QStringLiteral("___LIVE");

// The name a file is parked under on its way to a name another file still holds begins with this.
inline constexpr char TEMPORARY_NAME_PREFIX[] = "__renametmp__";
// Whether the last component of `path` is such a temporary name (the prefix and a number).
bool is_temporary_name(const QString &path);

// The text by which two paths are judged to name the same file: lexically normalised, and on
// Windows lower-cased with backslashes. Never touches the disk.
QString norm_path(const QString &path, OsPlatform platform = current_platform());

// A file name split like "IMG_1.JPG" -> ("IMG_1", ".JPG"); leading dots do not start an extension.
std::pair<QString, QString> split_ext(const QString &file_name);

// Last component of a path ("/a/b/c.jpg" -> "c.jpg"), and the name of its parent folder ("b").
QString base_name(const QString &path, OsPlatform platform = current_platform());
QString parent_name(const QString &path, OsPlatform platform = current_platform());
QString parent_path(const QString &path, OsPlatform platform = current_platform());
// A name in a folder: "folder/name" with one separator (the platform's) between them, built at its
// exact size since every step of a plan holds one; the name alone for an empty folder.
QString join_path(const QString &folder, const QString &name);

// Naming templates and name building.
QStringList get_allowed_template_ids();
QString format_daily_index(long long index_value, int digits);
QString extract_original_token(const QString &file_name, const QString &fallback_stem);
QString build_new_filename(const QString &file_path, const QString &date_time, long long index,
    bool is_panorama, bool is_live_photo, const QString &video_duration, int daily_index_digits,
    NameTemplate name_template);
bool detect_panorama(const QHash<QString, QString> &metadata, const QString &file_suffix);
// The same test on typed values: a panorama word in one of the texts, or a width over 2.5 times
// the height, for the extensions a panorama is kept in.
bool is_panorama(const QStringList &texts, std::optional<qint64> width, std::optional<qint64> height,
    const QString &file_suffix);
// (HHMMSS or empty, and when the text is no duration, why: an English source text of the "Log"
// context, shown translated)
std::pair<QString, std::optional<QString>> parse_video_duration_str(const QString &duration_str);

// Folder-name rules.
QString sanitize_name_part(const std::optional<QString> &text);
QString strip_folder_date_prefix(const std::optional<QString> &folder_name);
std::pair<QString, QString> parse_folder_location_activity(const QString &folder_name);
QString parse_city_name(const QString &folder_name);
QString fallback_manual_date_event(const QString &folder_name);

// Numbering blocks and taken targets.
long long compute_fallback_start_index(
    long long max_real_index, int daily_index_digits, long long block = 100);
std::optional<QString> resolve_conflict_dst(
    const QString &dst, const QSet<QString> &reserved_norms, const QString &conflict_policy);

} // namespace naming
