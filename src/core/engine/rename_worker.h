#pragma once

#include "cache/file_stamp.h"
#include "engine/plan_summary.h"
#include "engine/rollback.h"
#include "engine/undo_log.h"
#include "records/app_config.h"
#include "records/app_types.h"
#include "records/skipped_file.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantList>

#include <atomic>
#include <memory>
#include <optional>
#include <variant>

class CachedMetadataReader;
class ExifToolClient;
class MetadataCache;
class RenamePlanner;
class RenameExecutor;

// One row of a preview. `new_name` is the plan's name, equal to `original` when the file keeps it.
// A sidecar's row comes right after its media file's row and names that file in `sidecar_of`.
struct PreviewRow {
    QString original;
    QString new_name;
    QString sidecar_of = {};
};
using PreviewRows = QList<PreviewRow>;

// The settings a plan was made with; a plan is reused only under equal settings.
struct PlanSignature {
    QString folder; // normalised
    QString format_filter;
    int tz_offset_minutes = 0;
    int daily_index_digits = 3;
    QString naming_template_id;

    friend bool operator==(const PlanSignature &, const PlanSignature &) = default;
};

// What a preview of one folder leaves behind for the rename that follows it.
struct PreviewPlanCache {
    PlanSignature signature;
    QList<RenameOp> ops;
    QList<IndexOverflow> index_overflows;
    int total_files = 0;
    int no_action_count = 0;
    FileInfoList unique_files_with_metadata;
    QStringList skipped_missing_capture_time_paths;
    SkippedEntries skipped; // files the plan leaves as they are, with the reason
};

// An undo run is handed either the actions themselves or the path of an undo log; from a log it
// writes its progress into that log and replays only what this program could have written.
using UndoInput = std::variant<QVariantList, QString>;

// A worker's outcome ("Completed", "Recovery failed", ...) in the user's language.
QString outcome_text(const QString &message);

// Runs one preview, rename or undo on its own thread and reports only through its signals.
class RenameWorker final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RenameWorker)

public:
    RenameWorker(const QStringList &input_paths, bool preview_mode = false,
                 std::optional<UndoInput> undo_actions = std::nullopt,
                 const QString &format_filter = QStringLiteral("all"),
                 const std::optional<AppConfig> &config = std::nullopt, QObject *parent = nullptr);
    ~RenameWorker() override;

    static UndoInput undo_input_from_pairs(const ActionList &actions);

    // Asks the run to stop; unlike a bare interruption request it also holds before start().
    void request_stop();
    bool stop_requested() const;

    // Inputs and derived settings.
    const QStringList input_paths;
    const bool preview_mode;
    const std::optional<UndoInput> undo_actions;
    const QString format_filter;
    int tz_offset_minutes = 0;
    int daily_index_digits = DAILY_INDEX_DIGITS;
    QString naming_template_id;
    bool auto_rollback_on_error = AUTO_ROLLBACK_ON_ERROR;
    QString conflict_policy;
    // 0: ExifTool batches side by side where the machine allows; 1: one after another.
    int exiftool_parallel_batches = 0;
    // The metadata cache: whether it is used, and its file (empty: the user's cache folder).
    bool use_metadata_cache = true;
    QString metadata_cache_path;
    // "Read photos with ExifTool only": no still is read natively.
    bool exiftool_only = false;

    // Run state; the window reads these after `finished`.
    bool cancelled = false;
    ActionList rename_actions;
    QString undo_log_path;
    int error_count = 0;
    QStringList error_messages;
    bool rolled_back = false;
    int processed_count = 0;
    // Files of the last metadata pass answered from the metadata cache, and files read by ExifTool.
    qsizetype metadata_cached_count = 0;
    qsizetype metadata_read_count = 0;
    qsizetype metadata_native_count = 0; // stills read natively with libexiv2
    QString exiftool_path;
    QString exiftool_version;
    QStringList skipped_missing_capture_time_paths;
    // Media files left untouched because their names are not valid UTF-8, bytes shown escaped.
    QStringList skipped_invalid_name_paths;
    // Every file the last collection left alone, with its reason: those without capture time first,
    // then those the folder walk passed over.
    SkippedFiles skipped_files() const;
    // Other entries left out or left as they are, with the reason: folders that cannot be read,
    // files whose new name would be too long.
    SkippedEntries skipped_entries;
    // After a failed run's rollback: how many steps it reversed, and the files it could not give
    // their old names back ("path (reason)").
    int rolled_back_count = 0;
    QStringList left_renamed;
    // After an undo: the files that keep their new names ("path (reason)"), and whether the log
    // had nothing left to undo.
    QStringList undo_left;
    bool nothing_to_undo = false;
    std::optional<PreviewPlanCache> preview_plan_cache;
    // Whether a preview keeps its plan for a rename that follows (a preview that only shows its
    // rows lets the plan go as soon as the rows are made).
    bool keep_preview_plan = true;
    // The records behind the preview rows, row for row (a preview of files keeps no plan, but its
    // rows still need their folders); a sidecar's row holds its media file's record.
    FileInfoList preview_records;
    // What the last plan renames, counted for the user, and the days whose index outgrows its digits.
    PlanSummary plan_summary;

    QString _build_exiftool_not_found_message() const;
    QStringList collect_files();
    QString generate_new_filename(const FileInfo &file_info, long long index) const;
    QString _norm_path(const QString &path) const;
    std::optional<QString> _resolve_conflict_dst(const QString &dst, const QSet<QString> &reserved_norms) const;
    QString _make_temp_path(const QString &src_path, const QSet<QString> &reserved_norms) const;
    void _emit_rename_step(const QString &old_path, const QString &new_path);
    bool _append_undo_log_record(const UndoLogRecord &record, QString *error);
    bool _execute_rename_ops(QList<RenameOp> &ops, int total_files, int no_action_count);
    RollbackStats _rollback_rename_actions(const ActionList &actions);
    bool undo_renames();
    std::optional<PlanSignature> _build_plan_signature() const;
    // The folder a run works in: the selected folder, or the deepest folder holding the selected files.
    QString run_folder() const;

signals:
    void progress_updated(int value);
    void log_event(const LogEvent &event);
    // `message` is an English outcome key ("Completed", "Failed", ...), kept as is in the CLI's JSON;
    // outcome_text() shows it in the user's language.
    void finished(bool success, const QString &message);
    void file_processed(int done, int total);
    void preview_ready(const PreviewRows &rows);
    // After each plan, before its rows or its steps.
    void plan_summary_ready(const PlanSummary &summary);
    void rename_action(const QString &old_path, const QString &new_path);
    void undo_log_ready(const QString &path);
    void rollback_performed(bool ok, const QString &message);

protected:
    void run() override;

private:
    enum class Stage { Done, Failed, Cancelled };

    bool generate_preview();
    bool process_files();
    // The records with capture times, sorted and deduplicated, or why there are none.
    Stage collect_records(bool rename_mode, FileInfoList &records);
    // After a metadata pass: true (and the run failed with the not-found message) when a file
    // needed ExifTool and there is none. Copies ExifTool's path and version once it was checked.
    bool exiftool_missing();
    void process_fallback_files(const QStringList &files, FileInfoList &records, int progress_from, int progress_to);
    QSet<QString> process_folder_date_fallback_files(const QStringList &files, FileInfoList &records);
    void emit_skipped_report(const QStringList &skipped);
    void emit_invalid_name_report(const QStringList &skipped);
    std::optional<RenamePlan> _build_rename_ops(const FileInfoList &records);

    void _handle_log_event(const LogEvent &event);
    void _record_error(const QString &message);
    // Logs the event and counts it as an error with its text.
    bool _fail(const LogEvent &event);
    bool _emit_cancel_and_return_false();
    void _finalize_undo_log();
    void emit_progress(int value);
    // The run's renames move their cache entries along, so the next run over these files hits;
    // entries that no longer describe their files are dropped before the renames.
    void _hold_cache_entries(const QList<RenameOp> &ops);
    void _move_cache_entries();
    // Notes a rename of this run (forward, rolled back or undone) for the cache's entries.
    void _note_cache_move(const StampedRename &rename);
    bool _walk_undo(engine::UndoCallbacks &callbacks);
    // The step written last was not made (its rename failed): the log says so, so that the history
    // counts only renames made and an undo leaves that file alone.
    void _note_failed_step();

    // The metadata cache of this run, opened on its thread; null when it is off.
    MetadataCache *metadata_cache();

    ExifToolClient &exiftool_client();
    RenamePlanner &planner();
    RenameExecutor &executor();

    std::atomic<bool> m_stop{false};
    int m_progress_shown = -1; // the progress value sent last
    std::unique_ptr<ExifToolClient> m_client;
    std::unique_ptr<RenamePlanner> m_planner;
    std::unique_ptr<RenameExecutor> m_executor;
    std::unique_ptr<UndoLogManager> m_undo_log;
    std::unique_ptr<MetadataCache> m_cache;
    std::unique_ptr<CachedMetadataReader> m_reader;
    UndoStepList m_made_steps; // this run's steps with the identity of each file moved
    std::optional<UndoStep> m_step_in_flight; // written to the log, not yet made
    QList<StampedRename> m_cache_moves; // this run's renames, in order, with the files' stamps
    QString m_undo_dirname;
    QString m_undo_prefix;
};

Q_DECLARE_METATYPE(PreviewRow)
Q_DECLARE_METATYPE(PreviewRows)
