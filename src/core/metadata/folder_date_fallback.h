#pragma once

#include "records/app_types.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The date of a folder named like "20230815___Tokyo": eight digits forming a real date, then three
// underscores. Nothing for any other name.
std::optional<QDate> folder_date_prefix(const QString &folder_name);

// Dates files that have no capture time by the folder holding them, when that folder's name starts
// with a date (see folder_date_prefix). Appends one record per such file to `file_infos`: the
// folder's date with no time part, and a microsecond position that orders the files of one date by
// folder name, file name and modification time. Writes a short account of each folder through
// `log_line`. `interrupted` is asked before each file: during the first look at the files it drops
// everything, later it keeps what was added. Gives the paths it added.
QSet<QString> run_folder_date_fallback(const QStringList &files, FileInfoList &file_infos,
    const LogSink &log_line, const std::function<bool()> &interrupted);
