#pragma once

#include "dialogs/file_dialogs.h"
#include "dialogs/preview_export.h"

#include <QString>

#include <optional>

class QWidget;

// Where the preview list's save dialog starts: the folder it was last saved in while that still
// exists, else the documents folder (never among the photos), else the home folder.
QString preview_list_start_folder(const QString &last_saved_in);

// Asks where to save a list, proposing "<prefix>_<date>_<time>.csv" in `folder`. When the filter's
// extension turns the typed name into another one that exists, asks (over `parent`) whether to
// replace it: the save dialog confirmed only the name the user typed. Nothing when cancelled.
std::optional<PreviewExportTarget> ask_export_target(
    const FileDialogs &dialogs, QWidget *parent, const QString &folder, const QString &prefix);
