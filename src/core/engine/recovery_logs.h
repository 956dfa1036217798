#pragma once

#include <QString>

// Finding undo logs in the recovery folder (and the folder of earlier versions) under the home folder.
inline constexpr const char *LEGACY_UNDO_LOG_DIRNAME = ".rename_media_undo";

// The folder of that name under the home folder, or under the working folder without a home.
QString undo_base_dir(const QString &name);

// An undo log is "<prefix>...jsonl" in such a folder.
bool is_undo_log_name(const QString &file_name, const QString &prefix);
bool has_any_undo_logs(const QString &folder, const QString &prefix);
// The undo log of the run that started last in a folder: by the time and number in its name
// ("<prefix>YYYYMMDD_HHMMSS[_N].jsonl"), by modification time for a name without them; empty if none.
QString find_latest_undo_log_in_dir(const QString &folder, const QString &prefix);
// The newest log of the recovery folder, else of the legacy folder, else empty.
QString find_latest_undo_log_path(const QString &dirname, const QString &prefix);
