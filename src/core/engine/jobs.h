#pragma once

#include "engine/job_context.h"
#include "engine/job_results.h"
#include "records/app_config.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <variant>

// Preview, rename and undo are jobs: plain functions of a request and a run context that return a
// typed result. They know no threads; JobThread runs one on a thread of its own.
//
// Knobs that only tests and benches turn: where the metadata cache lives (empty: the user's cache
// folder) and how ExifTool batches run (0: side by side where the machine allows; 1: one after
// another).
struct JobTuning {
    QString metadata_cache_path;
    int exiftool_parallel_batches = 0;
};

// A request's configuration holds its settings, the format filter and the name template among them.
struct PreviewRequest {
    QStringList inputs; // one folder, or files
    AppConfig config = {};
    // Whether the preview keeps its plan for a rename that follows (a preview that only shows its
    // rows lets the plan go as soon as the rows are made).
    bool keep_plan = true;
    JobTuning tuning = {};
};

struct RenameRequest {
    QStringList inputs;
    AppConfig config = {};
    // The plan of the preview before, used when it was made for this folder under these settings;
    // otherwise the rename collects and plans again.
    std::shared_ptr<const PreviewPlan> plan = {};
    JobTuning tuning = {};
};

// An undo is handed either the actions themselves or the path of an undo log; from a log it writes
// its progress into that log and replays only what this program could have written.
using UndoInput = std::variant<QVariantList, QString>;
UndoInput undo_input_from_pairs(const ActionList &actions);

struct UndoRequest {
    UndoInput input;
    AppConfig config = {};
    JobTuning tuning = {};
};

PreviewResult run_preview(const PreviewRequest &request, JobContext &context);
RenameResult run_rename(RenameRequest request, JobContext &context);
UndoResult run_undo(const UndoRequest &request, JobContext &context);
