#pragma once

// The machinery the three jobs share, inside the engine only: the run's settings, its errors and
// stop, the collection stage of preview and rename (files, metadata, both fallbacks, sorting), the
// plan, and the metadata cache whose entries follow the run's renames.
#include "cache/file_stamp.h"
#include "engine/job_context.h"
#include "engine/job_results.h"
#include "engine/jobs.h"

#include <QCoreApplication>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The outcome keys of the jobs' ends, in the "Outcome" translation context.
namespace outcome_key {
inline constexpr const char *completed = QT_TRANSLATE_NOOP("Outcome", "Completed");
inline constexpr const char *failed = QT_TRANSLATE_NOOP("Outcome", "Failed");
inline constexpr const char *cancelled = QT_TRANSLATE_NOOP("Outcome", "Cancelled");
inline constexpr const char *recovery_completed = QT_TRANSLATE_NOOP("Outcome", "Recovery completed");
inline constexpr const char *recovery_failed = QT_TRANSLATE_NOOP("Outcome", "Recovery failed");
inline constexpr const char *recovery_cancelled = QT_TRANSLATE_NOOP("Outcome", "Recovery cancelled");
} // namespace outcome_key

class CachedMetadataReader;
class ExifToolClient;
class MetadataCache;
class RenamePlanner;

// A run's settings, from its request's configuration (or the defaults where it gives none).
struct JobSettings {
    QStringList inputs;
    FormatFilter format_filter = FormatFilter::All;
    int tz_offset_minutes = 0;
    int daily_index_digits = DAILY_INDEX_DIGITS;
    NameTemplate naming_template = DEFAULT_NAME_TEMPLATE;
    bool auto_rollback_on_error = AUTO_ROLLBACK_ON_ERROR;
    QString conflict_policy;
    bool use_metadata_cache = true;
    bool exiftool_only = false;
    QString undo_log_dirname;
    QString undo_log_prefix;
    JobTuning tuning;

    static JobSettings from(const QStringList &inputs, const AppConfig &config, const JobTuning &tuning);
};

class JobRun
{
public:
    JobRun(JobContext &context, JobSettings settings);
    ~JobRun();
    JobRun(const JobRun &) = delete;
    JobRun &operator=(const JobRun &) = delete;

    JobContext &context;
    const JobSettings settings;

    bool stop_requested() const { return context.stop_requested(); }
    void log(const LogEvent &event) { context.log(event); }

    // Errors and stops.
    void record_error(const QString &message);
    // Logs the event and counts it as an error with its text; false.
    bool fail(const LogEvent &event);
    // Marks the run stopped and logs it; false.
    bool cancel();
    JobEnd end(bool ok, const char *success_key, const char *failure_key, const char *cancelled_key) const;
    // An unexpected failure: logged, recorded; the outcome "Failed: <text>".
    JobEnd unexpected(const QString &text);
    int error_count = 0;
    QStringList errors;
    bool cancelled = false;

    // The collection stage. The records with capture times, sorted and deduplicated, or why there
    // are none.
    enum class Stage { Done, Failed, Cancelled };
    Stage collect_records(bool rename_mode, FileInfoList &records);
    // The plan of the records (absent after a stop), its summary sent and its index warning logged.
    std::optional<RenamePlan> build_plan(const FileInfoList &records);
    // The settings a plan is made under, for a single folder only.
    std::optional<PlanSignature> plan_signature() const;
    // The folder a run works in: the selected folder, or the deepest folder holding the selected files.
    QString run_folder() const;
    // Every file the last collection left alone, with its reason.
    SkippedFiles skipped_files() const;

    QStringList skipped_missing_capture_time_paths;
    // Media files left untouched because their names are not valid UTF-8, bytes shown escaped.
    QStringList skipped_invalid_name_paths;
    SkippedEntries skipped_entries;
    MetadataCounts counts;
    QString exiftool_path;
    QString exiftool_version;
    PlanSummary plan_summary;

    // The metadata cache of this run, opened on its thread; null when it is off.
    MetadataCache *metadata_cache();
    // Notes a rename of this run (forward, rolled back or undone), for the cache's entries and for
    // whoever follows the files (the run's moves).
    void note_move(const StampedRename &rename);
    // The cache's entries follow the renames noted so far.
    void move_cache_entries();
    // Every rename noted, in order.
    PathMoves moves;
    // Entries still being written behind are in the cache before the run says it is done.
    void settle_cache();

private:
    QStringList collect_files();
    bool exiftool_missing();
    void process_fallback_files(
        const QStringList &files, FileInfoList &records, int progress_from, int progress_to);
    QSet<QString> process_folder_date_fallback_files(const QStringList &files, FileInfoList &records);
    void emit_skipped_report(const QStringList &skipped);
    void emit_invalid_name_report(const QStringList &skipped);
    ExifToolClient &exiftool_client();
    RenamePlanner &planner();

    std::unique_ptr<ExifToolClient> m_client;
    std::unique_ptr<RenamePlanner> m_planner;
    std::unique_ptr<MetadataCache> m_cache;
    std::unique_ptr<CachedMetadataReader> m_reader;
    QList<StampedRename> m_cache_moves; // renames whose cache entries have not moved yet
};
