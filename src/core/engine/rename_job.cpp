// The rename job: the preview's plan when it still fits (else the collection stage and a new plan),
// the undo log, the executor, and the rollback of a failed run, decided here.
#include "engine/executor.h"
#include "engine/job_run.h"
#include "engine/jobs.h"
#include "engine/rollback.h"
#include "engine/undo_log.h"

#include "cache/metadata_cache.h"
#include "naming/rules.h"

#include <QCoreApplication>

#include <exception>

namespace {

class RenameRun final : public ExecutorReport
{
public:
    RenameRun(JobRun &run, RenameResult &result)
        : m_run(run)
        , m_result(result)
        , m_undo_log([&run](const LogEvent &event) { run.log(event); },
              [&run](const QString &path) { run.context.undo_log_ready(path); },
              run.settings.undo_log_dirname, run.settings.undo_log_prefix)
    {
    }

    bool process(const std::shared_ptr<const PreviewPlan> &cached);
    void finalize_undo_log();
    void close_undo_log() { m_undo_log.close(); }

    // ExecutorReport
    bool stop_requested() const override { return m_run.stop_requested(); }
    void log(const LogEvent &event) override { m_run.log(event); }
    bool write_step(const UndoStep &step, QString *error) override;
    void step_made(const UndoStep &step, const StampedRename &stamped) override;
    void files_done(int done, int total) override;

private:
    bool execute(QList<RenameOp> &ops, int total_files, int no_action_count);
    // Reverses every step this run made, from the last to the first; its progress goes into the log.
    RollbackStats roll_back();
    // The step written last was not made (its rename failed): the log says so, so that the history
    // counts only renames made and an undo leaves that file alone.
    void note_failed_step();
    // Entries that no longer describe their files are dropped before the renames.
    void hold_cache_entries(const QList<RenameOp> &ops);

    JobRun &m_run;
    RenameResult &m_result;
    UndoLogManager m_undo_log;
    UndoStepList m_made_steps; // this run's steps with the identity of each file moved
    std::optional<UndoStep> m_step_in_flight; // written to the log, not yet made
};

bool RenameRun::write_step(const UndoStep &step, QString *error)
{
    // The executor writes each step, then makes it, then reports it made; a step written and not
    // reported made before the next one is written (or the run ends) has failed.
    note_failed_step();
    // The file's size and modification time let an undo know it again where its inode number
    // changed (a memory card mounted again).
    const bool logged = m_undo_log.append_record(
        undo_log_rename_record(step.old_path, step.new_path, step.identity, file_size_time(step.old_path)),
        error);
    if (logged)
        m_step_in_flight = step;
    return logged;
}

void RenameRun::step_made(const UndoStep &step, const StampedRename &stamped)
{
    // The undo log already holds this step: it was written before the rename.
    m_step_in_flight.reset();
    m_made_steps.append(step);
    m_result.actions.append({ step.old_path, step.new_path });
    m_run.context.step_made(step.old_path, step.new_path);
    m_run.note_move(stamped);
}

void RenameRun::files_done(int done, int total)
{
    m_run.context.files_done(done, total);
    if (total > 0)
        m_run.context.progress(std::min<qint64>(100, 85 + static_cast<qint64>(done) * 15 / total));
    else
        m_run.context.progress(100);
}

void RenameRun::note_failed_step()
{
    if (!m_step_in_flight)
        return;
    m_undo_log.append_record(
        undo_log_rename_failed_record(m_step_in_flight->old_path, m_step_in_flight->new_path));
    m_step_in_flight.reset();
}

void RenameRun::finalize_undo_log()
{
    if (m_undo_log.path().isEmpty())
        return;
    note_failed_step();
    QString failure;
    const UndoLogRecord meta = undo_log_meta_members(m_run.error_count, m_result.rolled_back,
        m_result.actions.size(), m_run.cancelled, m_result.rolled_back ? 0 : m_result.left_renamed.size());
    if (!m_undo_log.finalize(meta, &failure))
        log({ LogKind::Warning, QT_TRANSLATE_NOOP("Log", "Warning: failed to write undo log: %1"),
            { failure } });
}

void RenameRun::hold_cache_entries(const QList<RenameOp> &ops)
{
    MetadataCache *cache = m_run.metadata_cache();
    if (!cache)
        return;
    QStringList sources;
    sources.reserve(ops.size());
    for (const RenameOp &op : ops)
        sources.append(op.src);
    cache->hold_entries(sources);
}

RollbackStats RenameRun::roll_back()
{
    engine::RollbackCallbacks callbacks;
    callbacks.log_cb = [this](const LogEvent &event) { log(event); };
    callbacks.cancel_cb = [this] { return stop_requested(); };
    callbacks.mark_cancelled_cb = [this] { m_run.cancelled = true; };
    callbacks.norm_path_cb = [](const QString &path) { return naming::norm_path(path); };
    // The run's log learns how far the rollback got, so an undo after a crash goes on from there.
    callbacks.step_reached_cb = [this](const QString &old_path, const QString &new_path) {
        m_undo_log.append_record(undo_log_undo_record(old_path, new_path));
    };
    callbacks.step_left_cb = [this](const QString &old_path, const QString &new_path, const QString &reason) {
        m_undo_log.append_record(undo_log_undo_skipped_record(old_path, new_path, reason));
    };
    callbacks.step_reversed_cb = [this](const StampedRename &rename) { m_run.note_move(rename); };
    callbacks.take_stamps = m_run.settings.use_metadata_cache;
    const QString kind = QStringLiteral("rollback");
    note_failed_step();
    m_undo_log.append_record(undo_log_walk_begin_record(kind));
    const RollbackStats stats = engine::rollback_steps(m_made_steps, callbacks);
    if (!m_run.cancelled)
        m_undo_log.append_record(undo_log_walk_end_record(
            kind, stats.undone, stats.left_renamed.size() - stats.errors, stats.errors));
    m_result.rolled_back_count = stats.undone;
    m_result.left_renamed = stats.left_renamed;
    return stats;
}

bool RenameRun::execute(QList<RenameOp> &ops, int total_files, int no_action_count)
{
    m_run.error_count = 0;
    m_run.errors.clear();
    m_result.rolled_back = false;
    m_result.rolled_back_count = 0;
    m_result.left_renamed.clear();
    ExecutorOptions options;
    options.conflict_policy = m_run.settings.conflict_policy;
    options.stamp_steps = m_run.settings.use_metadata_cache;
    RenameExecutor executor(*this, options);
    const ExecutionResult execution = executor.execute_ops(ops, total_files, no_action_count);
    m_run.error_count = execution.error_count;
    m_run.errors = execution.error_messages;
    m_result.processed = execution.processed_count;
    m_result.first_failure = execution.first_failure;
    if (execution.stopped) {
        // The units begun are complete; what was renamed stays, for the user to keep or undo.
        m_run.cancel();
        return false;
    }
    m_run.context.progress(100);
    if (execution.error_count == 0 || !m_run.settings.auto_rollback_on_error || m_made_steps.isEmpty())
        return execution.success;

    // A failed run is rolled back: every step it made, from the last to the first.
    const RollbackStats stats = roll_back();
    m_result.rolled_back = stats.ok && stats.errors == 0 && stats.left_renamed.isEmpty();
    const QStringList counts
        = { QString::number(stats.undone), QString::number(stats.skipped), QString::number(stats.errors) };
    QString summary = fill_placeholders(m_result.rolled_back
            ? QCoreApplication::translate("Log", "Auto-rollback completed: ok %1, skipped %2, failed %3")
            : QCoreApplication::translate("Log", "Auto-rollback incomplete: ok %1, skipped %2, failed %3"),
        counts);
    // A rollback that could not reverse every step names the files that keep their new names.
    if (!stats.left_renamed.isEmpty())
        summary += fill_placeholders(QCoreApplication::translate("Log", "; left with new names: %1"),
            { stats.left_renamed.join(QStringLiteral("; ")) });
    log({ LogKind::Error, QT_TRANSLATE_NOOP("Log", "❌ Errors occurred. %1"), { summary }, -1,
        log_stamp_now() });
    return execution.success;
}

bool RenameRun::process(const std::shared_ptr<const PreviewPlan> &cached)
{
    FileInfoList records;
    QList<RenameOp> ops;
    int total_files = 0;
    int no_action_count = 0;
    bool planned = false;

    const std::optional<PlanSignature> signature = m_run.plan_signature();
    if (signature && cached && cached->signature == *signature
        && !cached->unique_files_with_metadata.isEmpty()) {
        records = cached->unique_files_with_metadata;
        ops = cached->ops;
        total_files = cached->total_files > 0 ? cached->total_files : int(records.size());
        no_action_count = cached->no_action_count >= 0 ? cached->no_action_count
                                                       : std::max(0, total_files - int(ops.size()));
        m_run.skipped_entries = cached->skipped;
        m_run.skipped_missing_capture_time_paths.clear();
        for (const QString &path : cached->skipped_missing_capture_time_paths) {
            if (!path.trimmed().isEmpty())
                m_run.skipped_missing_capture_time_paths.append(path);
        }
        log({ LogKind::Progress, QT_TRANSLATE_NOOP("Log", "Using cached preview plan: %1 files, %2 renames"),
            { QString::number(records.size()), QString::number(ops.size()) } });
        RenamePlan counted;
        counted.ops = ops;
        counted.index_overflows = cached->index_overflows;
        m_run.plan_summary = summarise_plan(counted, m_run.settings.daily_index_digits);
        m_run.context.progress(85);
        planned = true;
    } else {
        const JobRun::Stage stage = m_run.collect_records(true, records);
        if (stage == JobRun::Stage::Cancelled)
            return m_run.cancel();
        if (stage == JobRun::Stage::Failed)
            return false;
    }

    if (!m_undo_log.prepare(m_run.run_folder())) {
        // Why, too: the short log and the command line show this line without the details.
        return m_run.fail({ LogKind::Error,
            QT_TRANSLATE_NOOP(
                "Log", "Error: cannot create undo log file (%1). Operation aborted to protect your files."),
            { m_undo_log.prepare_error() } });
    }
    m_result.undo_log_path = m_undo_log.path();

    if (!planned) {
        std::optional<RenamePlan> plan = m_run.build_plan(records);
        if (!plan)
            return m_run.cancel();
        ops = std::move(plan->ops);
        total_files = plan->total_files;
        no_action_count = plan->no_action_count;
        m_run.skipped_entries.append(plan->skipped);
        log({});
    }

    hold_cache_entries(ops);
    const bool executed = execute(ops, total_files, no_action_count);
    m_run.move_cache_entries();
    if (!executed) {
        finalize_undo_log();
        return false;
    }
    log({ LogKind::Summary, QT_TRANSLATE_NOOP("Log", "--- Index processing completed: %1 ---"),
        { log_stamp_now() } });
    // The sidecars that moved count as files of the run.
    log({ LogKind::Summary, QT_TRANSLATE_NOOP("Log", "Total processed: %1, renamed: %2"),
        { QString::number(std::max<qsizetype>(records.size(), total_files)),
            QString::number(m_result.processed) } });
    finalize_undo_log();
    m_run.context.progress(100);
    return true;
}

} // namespace

RenameResult run_rename(RenameRequest request, JobContext &context)
{
    JobRun run(context, JobSettings::from(request.inputs, request.config, request.tuning));
    RenameResult result;
    if (context.stop_requested()) {
        run.cancel();
        result.end = run.end(false, outcome_key::completed, outcome_key::failed, outcome_key::cancelled);
        return result;
    }
    // The plan is the request's own: nobody else holds it once the rename has begun.
    const std::shared_ptr<const PreviewPlan> plan = std::move(request.plan);
    RenameRun rename(run, result);
    try {
        const bool ok = rename.process(plan);
        run.settle_cache();
        // The log is let go before the run says it ended: an undo started at that word finds it free.
        rename.close_undo_log();
        result.end = run.end(ok, outcome_key::completed, outcome_key::failed, outcome_key::cancelled);
    } catch (const std::exception &error) {
        result.end = run.unexpected(QString::fromUtf8(error.what()));
        rename.finalize_undo_log();
        rename.close_undo_log();
    } catch (...) {
        result.end = run.unexpected(QStringLiteral("unknown error"));
        rename.finalize_undo_log();
        rename.close_undo_log();
    }
    result.skipped = run.skipped_files();
    result.counts = run.counts;
    result.summary = run.plan_summary;
    result.moves = run.moves;
    return result;
}
