#pragma once

#include "records/app_types.h"
#include "records/platform.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

inline const QString REN_MEDIA_LIVE_MARKER = QStringLiteral("___LIVE");

// The text by which two paths are judged to name the same file: lexically normalised, and on
// Windows lower-cased with backslashes. Never touches the disk.
QString ren_media_norm_path(const QString &path, OsPlatform platform = current_platform());

// A file name split like "IMG_1.JPG" -> ("IMG_1", ".JPG"); leading dots do not start an extension.
std::pair<QString, QString> ren_media_split_ext(const QString &file_name);

// Last component of a path ("/a/b/c.jpg" -> "c.jpg"), and the name of its parent folder ("b").
QString ren_media_base_name(const QString &path, OsPlatform platform = current_platform());
QString ren_media_parent_name(const QString &path, OsPlatform platform = current_platform());
QString ren_media_parent_path(const QString &path, OsPlatform platform = current_platform());
// A name in a folder: "folder/name" with one separator (the platform's) between them, built at its
// exact size since every step of a plan holds one; the name alone for an empty folder.
QString ren_media_join_path(const QString &folder, const QString &name);

// Naming templates and name building.
QStringList ren_media_get_allowed_template_ids();
QString ren_media_get_default_template_id();
QString ren_media_normalize_template_id(const std::optional<QString> &template_id);
QString ren_media_format_daily_index(long long index_value, int digits);
QString ren_media_extract_original_token(const QString &file_name, const QString &fallback_stem);
QString ren_media_build_new_filename(const QString &file_path, const QString &date_time, long long index,
                                     bool is_panorama, bool is_live_photo, const QString &video_duration,
                                     int daily_index_digits, const QString &naming_template_id);
bool ren_media_detect_panorama(const QHash<QString, QString> &metadata, const QString &file_suffix);
// (HHMMSS or empty, error text when a number could not be converted)
std::pair<QString, std::optional<QString>> ren_media_parse_video_duration_str(const QString &duration_str);

// Folder-name rules.
QString ren_media_sanitize_name_part(const std::optional<QString> &text);
QString ren_media_strip_folder_date_prefix(const std::optional<QString> &folder_name);
std::pair<QString, QString> ren_media_parse_folder_location_activity(const QString &folder_name);
QString ren_media_parse_city_name(const QString &folder_name);
QString ren_media_fallback_manual_date_event(const QString &folder_name);

// Live-photo units, numbering blocks and taken targets.
QList<FileInfoList> ren_media_build_live_photo_units(const FileInfoList &file_infos);
long long ren_media_compute_fallback_start_index(long long max_real_index, int daily_index_digits,
                                                 long long block = 100);
std::optional<QString> ren_media_resolve_conflict_dst(const QString &dst, const QSet<QString> &reserved_norms,
                                                      const QString &conflict_policy);
