#pragma once

#include "engine/job_results.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>

// What a preview shows: its rows and the files it skipped, with their reasons.
struct PreviewListing {
    const PreviewRows &rows;
    const SkippedFiles &skipped;
    // What the plan renames and the days whose index outgrows its digits, when a plan was made.
    const PlanSummary *summary = nullptr;
};

// What a rename run adds to the JSON document.
struct RenameListing {
    QString undo_log;
    const ActionList &actions;
    bool rolled_back = false;
    // After a rollback: how many steps it reversed, and the files it left renamed ("path (reason)").
    qint64 renamed_back = 0;
    QStringList left_renamed = {};
};

// Where the output goes, a piece at a time (UTF-8).
using OutputSink = std::function<void(std::string_view)>;

// The preview as text lines, written as they are made: each folder's rows under the folder, then
// the skipped files by reason. Control characters of names are escaped, so a name cannot steer the
// terminal. Writes nothing when there is nothing to show.
void write_preview_text(const PreviewListing &listing, const OutputSink &out);

// The preview (and a rename's outcome) as one JSON document, two-space indented, written a row at a
// time instead of being built whole first.
void write_preview_json(const PreviewListing &listing, bool success, const QString &message,
    const std::optional<RenameListing> &rename, const OutputSink &out);
