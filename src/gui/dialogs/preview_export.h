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

// How a row stands to its neighbours: a sidecar follows its photo or video; the files of one shot
// (a Live Photo's still and video, a raw file and its still) share one index.
enum class PreviewRowMark { None, Sidecar, Shot };

// The mark of every row. Rows of one shot come one after the other (sidecars between them aside),
// from one folder, with one name before the extension. `row_folders`, row for row, may be empty.
QList<PreviewRowMark> preview_row_marks(const PreviewRows &rows, const QStringList &row_folders = {});

// The mark as the saved list writes it ("sidecar", "shot" or empty), in English for programs.
QString preview_row_mark_key(PreviewRowMark mark);

// The folder of each row relative to `base` ("" for rows in `base` itself), when the rows come
// from more than one folder; otherwise an empty list. Rows without a path get "".
QStringList preview_relative_folders(const QStringList &row_paths, const QString &base);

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
