#pragma once

#include "engine/plan_summary.h"
#include "records/app_types.h"
#include "records/path_move.h"
#include "records/format_filter.h"
#include "records/name_template.h"
#include "records/skipped_file.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What a file is to its unit of the plan: a media file (alone, or the first of its sidecars), a
// sidecar that follows its media file's name, or one of the files of a shot (a Live Photo's still
// and video, a raw file and its still) that share one index.
enum class UnitRole : quint8 { Media, Sidecar, ShotMember };

// One row of a preview. `new_name` is the plan's name, equal to `original` when the file keeps it.
// Every file of one unit of the plan (a media file with its sidecars, a shot's files with theirs)
// carries the same `unit_id`; ids run 0..n-1 in the order the rows first meet them. A sidecar's row
// comes right after its media file's row, names that file in `sidecar_of` and holds its record.
struct PreviewRow {
    QString original;
    QString new_name;
    QString folder = {}; // the folder the file is in, in the platform's path form
    FileInfoPtr record = {};
    int unit_id = -1;
    UnitRole role = UnitRole::Media;
    QString sidecar_of = {};
};
using PreviewRows = QList<PreviewRow>;

// The settings a plan was made with; a plan is reused only under equal settings.
struct PlanSignature {
    QString folder; // normalised
    FormatFilter format_filter = FormatFilter::All;
    int tz_offset_minutes = 0;
    int daily_index_digits = 3;
    NameTemplate naming_template = DEFAULT_NAME_TEMPLATE;

    friend bool operator==(const PlanSignature &, const PlanSignature &) = default;
};

// What a preview of one folder leaves behind for the rename that follows it.
struct PreviewPlan {
    PlanSignature signature;
    QList<RenameOp> ops;
    QList<IndexOverflow> index_overflows;
    int total_files = 0;
    int no_action_count = 0;
    FileInfoList unique_files_with_metadata;
    QStringList skipped_missing_capture_time_paths;
    SkippedEntries skipped; // files the plan leaves as they are, with the reason
};

// Where the capture times of a run's last metadata pass came from.
struct MetadataCounts {
    qsizetype cached = 0; // the metadata cache
    qsizetype read = 0; // ExifTool
    qsizetype native = 0; // stills read natively with libexiv2
};

// How a job ended. `outcome` is an English key ("Completed", "Recovery failed", "Failed: ...") as the
// command line's JSON has it; outcome_text() shows it in the user's language.
struct JobEnd {
    bool success = false;
    QString outcome;
    QStringList errors; // the errors the run recorded, in order
    bool cancelled = false; // the run noticed a stop request and ended early
};

// A job's outcome ("Completed", "Recovery failed", ...) in the user's language.
QString outcome_text(const QString &outcome);

struct PreviewResult {
    JobEnd end;
    PreviewRows rows;
    PlanSummary summary;
    // Every file the preview left alone, with its reason: those without capture time first, then
    // those whose names are not valid UTF-8, then `skipped_entries`.
    SkippedFiles skipped;
    // Folders that cannot be read, files whose new name would be too long, files ExifTool failed on.
    SkippedEntries skipped_entries;
    MetadataCounts counts;
    QString exiftool_path;
    QString exiftool_version;
    std::shared_ptr<const PreviewPlan> plan; // null when the preview kept none
};

// Why the first failing step of a rename failed, for the user's message at the end.
enum class StepFailureKind : quint8 { Missing, Changed, RenameFailed };
struct StepFailure {
    QString file; // the file's name, without its folder
    StepFailureKind kind = StepFailureKind::RenameFailed;
    QString reason; // the system's reason, for RenameFailed
};

struct RenameResult {
    JobEnd end;
    ActionList actions; // every step made on disk, temporary ones included, in order
    QString undo_log_path;
    int processed = 0; // renames to final names
    bool rolled_back = false; // the run failed and its rollback reversed every step
    int rolled_back_count = 0;
    QStringList left_renamed; // after a rollback: files that keep their new names, "path (reason)"
    SkippedFiles skipped;
    MetadataCounts counts;
    PlanSummary summary;
    PathMoves moves; // every rename made, forward and rolled back, in order
    std::optional<StepFailure> first_failure;
};

struct UndoResult {
    JobEnd end;
    int restored = 0;
    QStringList left; // files that keep their new names, "path (reason)"
    bool nothing_to_undo = false;
    PathMoves moves;
};

Q_DECLARE_METATYPE(PreviewRow)
Q_DECLARE_METATYPE(PreviewRows)
Q_DECLARE_METATYPE(PreviewResult)
Q_DECLARE_METATYPE(RenameResult)
Q_DECLARE_METATYPE(UndoResult)
