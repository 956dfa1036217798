#pragma once

#include "engine/job_results.h"
#include "records/platform.h"
#include "records/skipped_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The preview list as a file: CSV for spreadsheets, tab-separated text for reading.
inline constexpr const char PREVIEW_UNCHANGED_TEXT[] = "Unchanged (already compliant)";
inline constexpr const char PREVIEW_SKIPPED_TEXT[] = "Skipped: missing capture time metadata";

enum class PreviewExportFormat { Csv, Text };

struct PreviewExportTarget {
    QString path;
    PreviewExportFormat format = PreviewExportFormat::Csv;
};

// How a row stands in its unit of the plan, as the saved list's Note writes it ("sidecar" for a
// sidecar that follows its photo or video, "shot" for a file of a shot whose files share one index,
// empty for a file alone), in English for programs.
QString preview_row_mark_key(UnitRole role);

// The folder of each row relative to `base` ("" for rows in `base` itself), when the rows come
// from more than one folder; otherwise an empty list. Rows without a folder get "".
QStringList preview_relative_folders(const PreviewRows &rows, const QString &base);

// What a row shows as its new name: the planned name, or the unchanged text when it keeps its name.
QString preview_shown_new_name(const PreviewRow &row);

// The file to write for the name chosen in the save dialog: a name without ".csv" or ".txt" (in
// any letter case) gets the extension of the chosen filter, and the extension decides the format.
PreviewExportTarget preview_export_target(const QString &chosen_path, const QString &selected_filter);

// The second column of a skipped file: "Skipped: " and its reason (files without a capture time keep
// their longer text).
QString preview_skipped_text(const SkippedFile &file);

// The whole file: a header line, one line per preview row (its folder, when given, before the
// original name, and its mark in a third column), then one per skipped file.
QByteArray preview_export_bytes(const PreviewRows &rows, const SkippedFiles &skipped,
    PreviewExportFormat format, OsPlatform platform = current_platform(),
    const QStringList &row_folders = {});

// Writes the list under its name whole or not at all; the reason when it failed, else empty.
QString write_preview_export(const QString &path, const QByteArray &bytes);
