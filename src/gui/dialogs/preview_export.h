#pragma once

#include "engine/rename_worker.h"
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

// What a row shows as its new name: the planned name, or the unchanged text when it keeps its name.
QString preview_shown_new_name(const PreviewRow &row);

// The file to write for the name chosen in the save dialog: a name without ".csv" or ".txt" (in
// any letter case) gets the extension of the chosen filter, and the extension decides the format.
PreviewExportTarget preview_export_target(const QString &chosen_path, const QString &selected_filter);

// The second column of a skipped file: "Skipped: " and its reason (files without a capture time keep
// their longer text).
QString preview_skipped_text(const SkippedFile &file);

// The whole file: a header line, one line per preview row, then one per skipped file.
QByteArray preview_export_bytes(const PreviewRows &rows, const SkippedFiles &skipped,
    PreviewExportFormat format, OsPlatform platform = current_platform());

// Writes the list under its name whole or not at all; the reason when it failed, else empty.
QString write_preview_export(const QString &path, const QByteArray &bytes);
