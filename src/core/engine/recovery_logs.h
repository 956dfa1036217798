#pragma once

#include <QString>
#include <QStringList>

// Finding undo logs in the recovery folder (and the folder of earlier versions) under the home folder.
inline constexpr const char *LEGACY_UNDO_LOG_DIRNAME = ".rename_media_undo";

// The folder of that name under the home folder, or under the working folder without a home.
QString undo_base_dir(const QString &name);

// An undo log is "<prefix>...jsonl" in such a folder.
bool is_undo_log_name(const QString &file_name, const QString &prefix);
bool has_any_undo_logs(const QString &folder, const QString &prefix);
// The undo logs of these folders, the run that started last first: by the start (a moment, its offset
// from UTC included) in the log's run record; for a log without one, by the local time and number in
// its name ("<prefix>YYYYMMDD_HHMMSS[_N].jsonl"), else by its modification time. Logs of one folder whose
// names carry the same second follow their numbers N, whatever their records say (a clock stepped back
// between the runs). A log of no bytes is no run and is not listed. A folder is read once.
QStringList undo_logs_newest_first(const QStringList &folders, const QString &prefix);
// The undo log of the run that started last in a folder, in that order; empty if none.
QString find_latest_undo_log_in_dir(const QString &folder, const QString &prefix);
// The newest log of the recovery folder, else of the legacy folder, else empty.
QString find_latest_undo_log_path(const QString &dirname, const QString &prefix);
