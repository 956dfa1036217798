#pragma once

#include "dialogs/file_dialogs.h"
#include "dialogs/preview_export.h"

#include <QString>

#include <optional>

class QWidget;

// Asks where to save a list, proposing "<prefix>_<date>_<time>.csv" in `folder`. When the filter's
// extension turns the typed name into another one that exists, asks (over `parent`) whether to
// replace it: the save dialog confirmed only the name the user typed. Nothing when cancelled.
std::optional<PreviewExportTarget> ask_export_target(
    const FileDialogs &dialogs, QWidget *parent, const QString &folder, const QString &prefix);
