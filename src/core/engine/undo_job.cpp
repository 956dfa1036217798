// The undo job: the steps of a run given as actions, or read from its undo log (whose lock it
// holds while it walks them, and into which it writes how far it got), reversed from the last.
#include "engine/job_run.h"
#include "engine/jobs.h"
#include "engine/rollback.h"
#include "engine/undo_log.h"
#include "engine/undo_log_lock.h"

#include "naming/rules.h"

#include <exception>

UndoInput undo_input_from_pairs(const ActionList &actions)
{
    return engine::actions_to_variants(actions);
}

namespace {

class UndoRun
{
public:
    UndoRun(JobRun &run, UndoResult &result)
        : m_run(run)
        , m_result(result)
        , m_undo_log([&run](const LogEvent &event) { run.log(event); }, {}, run.settings.undo_log_dirname,
              run.settings.undo_log_prefix)
    {
    }

    bool undo(const UndoInput &input);
    void close_undo_log() { m_undo_log.close(); }

private:
    bool walk(const UndoInput &input, engine::UndoCallbacks &callbacks);

    JobRun &m_run;
    UndoResult &m_result;
    UndoLogManager m_undo_log;
};

bool UndoRun::undo(const UndoInput &input)
{
    engine::UndoCallbacks callbacks;
    // The files' entries go back with them, so a preview right after an undo reads nothing again.
    callbacks.step_reversed_cb = [this](const StampedRename &rename) { m_run.note_move(rename); };
    callbacks.take_stamps = m_run.settings.use_metadata_cache;
    const bool ok = walk(input, callbacks);
    m_run.move_cache_entries();
    return ok;
}

bool UndoRun::walk(const UndoInput &input, engine::UndoCallbacks &callbacks)
{
    m_result.left.clear();
    m_result.nothing_to_undo = false;
    JobContext &context = m_run.context;
    callbacks.log_cb = [this](const LogEvent &event) { m_run.log(event); };
    callbacks.progress_cb = [&context](int value) { context.progress(value); };
    callbacks.file_processed_cb = [&context](int done, int total) { context.files_done(done, total); };
    callbacks.cancel_cb = [this] { return m_run.stop_requested(); };
    callbacks.mark_cancelled_cb = [this] { m_run.cancelled = true; };
    callbacks.norm_path_cb = [](const QString &path) { return naming::norm_path(path); };

    const QString *path = std::get_if<QString>(&input);
    if (!path)
        return engine::undo_renames(std::get<QVariantList>(input), callbacks);

    // One writer per log: the run that writes it, or one undo. The lock is taken before the steps are
    // read, so that nobody adds to them while this undo walks them.
    UndoLogLock lock;
    UndoLogHolder holder;
    if (!lock.try_take(*path, &holder))
        return m_run.fail(undo_log_busy_event(holder));
    UndoStepList steps;
    QStringList unreadable;
    bool renamed_nothing = false;
    {
        UndoLogContents contents = UndoLogManager::read_log(*path);
        if (!contents.readable)
            return m_run.fail({ LogKind::Error,
                QT_TRANSLATE_NOOP("Log", "Error: cannot read the undo log: %1"), { contents.read_error } });
        if (contents.damaged_lines > 0) {
            m_run.fail({ LogKind::Warning,
                QT_TRANSLATE_N_NOOP("Log",
                    "⚠️ Damaged undo log: %n lines could not be read; the steps they held cannot be "
                    "undone."),
                {}, int(contents.damaged_lines) });
        }
        unreadable = std::move(contents.unreadable_steps);
        renamed_nothing = contents.renames == 0 && !contents.undo_ran && !contents.rolled_back;
        steps = std::move(contents.remaining);
    }
    // The files whose steps could not be read keep their new names: the user is told which.
    const auto name_unreadable = [this, &unreadable] {
        for (const QString &name : std::as_const(unreadable)) {
            m_run.log({ LogKind::Warning,
                QT_TRANSLATE_NOOP(
                    "Log", "⚠️ Not restored, its step in the undo log could not be read: %1"),
                { name } });
            m_result.left.append(
                QStringLiteral("%1 (%2)").arg(name, QStringLiteral("unreadable step in the undo log")));
        }
    };
    if (steps.isEmpty()) {
        m_result.nothing_to_undo = true;
        m_run.log({ LogKind::Summary,
            renamed_nothing
                ? QT_TRANSLATE_NOOP("Log", "Nothing to undo: this run renamed no file.")
                : QT_TRANSLATE_NOOP(
                    "Log", "Nothing to undo: every step of this log is already undone or rolled back.") });
        name_unreadable();
        context.progress(100);
        return m_run.error_count == 0;
    }
    // The log keeps this walk's progress, so an undo cut short can be run again safely and a second
    // undo of a finished one does nothing.
    QString failure;
    const QString kind = QStringLiteral("undo");
    if (m_undo_log.resume(*path, &failure)
        && m_undo_log.append_record(
            undo_log_walk_begin_record(kind, m_undo_log.resumed_after_cut()), &failure)) {
        callbacks.step_reached_cb = [this](const QString &old_path, const QString &new_path) {
            m_undo_log.append_record(undo_log_undo_record(old_path, new_path));
        };
        callbacks.step_left_cb
            = [this](const QString &old_path, const QString &new_path, const QString &reason) {
                  m_undo_log.append_record(undo_log_undo_skipped_record(old_path, new_path, reason));
              };
    } else {
        m_run.log({ LogKind::Warning, QT_TRANSLATE_NOOP("Log", "Warning: failed to write undo log: %1"),
            { failure } });
    }
    callbacks.replay_checks = true;
    const engine::UndoOutcome outcome = engine::undo_steps(steps, callbacks);
    if (!outcome.cancelled)
        m_undo_log.append_record(undo_log_walk_end_record(
            kind, outcome.undone, outcome.left.size() - outcome.failed, outcome.failed));
    m_undo_log.close();
    m_result.left = outcome.left;
    name_unreadable();
    m_result.restored = outcome.undone;
    return outcome.complete() && m_run.error_count == 0;
}

} // namespace

UndoResult run_undo(const UndoRequest &request, JobContext &context)
{
    JobRun run(context, JobSettings::from({}, request.config, request.tuning));
    UndoResult result;
    if (context.stop_requested()) {
        run.cancel();
        result.end = run.end(false, outcome_key::completed, outcome_key::failed, outcome_key::cancelled);
        return result;
    }
    UndoRun undo(run, result);
    try {
        const bool ok = undo.undo(request.input);
        result.end = run.end(ok, outcome_key::recovery_completed, outcome_key::recovery_failed,
            outcome_key::recovery_cancelled);
    } catch (const std::exception &error) {
        result.end = run.unexpected(QString::fromUtf8(error.what()));
    } catch (...) {
        result.end = run.unexpected(QStringLiteral("unknown error"));
    }
    undo.close_undo_log();
    result.moves = run.moves;
    return result;
}
