/*
 * Runs one job on its own thread: a preview, a rename run or an undo, picked in run() from the
 * constructor's arguments. For a preview or a rename, files become records, the planner turns the
 * records into steps, and the steps become either table rows or work for the executor. The
 * planner, the executor and the undo walks reach back through callbacks into this object, which
 * holds the counters, the lists of steps and the stop flag they share. The undo log has to be
 * prepared before the first rename, and it is closed before the finished signal of a preview or
 * rename run goes out. A plan kept by a preview can be run later without planning again, provided
 * its signature still matches.
 */
#include "engine/rename_worker.h"

#include "cache/metadata_cache.h"
#include "engine/executor.h"
#include "metadata/cached_metadata_reader.h"
#include "metadata/exiftool_client.h"
#include "engine/planner.h"
#include "engine/rollback.h"
#include "naming/rules.h"
#include "engine/undo_log.h"
#include "engine/undo_log_lock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <exception>

namespace {

QString local_timestamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// Turns the text of the finished signal into the user's language at the time it is shown. The
// error detail is cut off first, since only the fixed part can be looked up: "Failed: disk full"
// loses its first 8 characters, and "disk full" goes untranslated into the translation of "Failed:
// %1".
QString outcome_text(const QString &message)
{
    const QByteArray key = message.toUtf8();
    if (message.startsWith(QLatin1String("Failed: ")))
        return QCoreApplication::translate("Outcome", "Failed: %1").arg(message.mid(8));
    // translate() gives the source text back when no translation is loaded for it, so an unknown
    // outcome is shown as it came.
    return QCoreApplication::translate("Outcome", key.constData());
}

// Copies the settings it needs, so a later change to the caller's configuration does not reach
// this worker. The cache, planner, executor and ExifTool client are not made here but at their
// first use.
RenameWorker::RenameWorker(const QStringList &input_paths_, bool preview_mode_, std::optional<UndoInput> undo_actions_,
                           const QString &format_filter_, const std::optional<AppConfig> &config, QObject *parent)
    : QThread(parent)
    , input_paths(input_paths_)
    , preview_mode(preview_mode_)
    , undo_actions(std::move(undo_actions_))
    , format_filter(format_filter_)
{
    // Signals sent from the worker's thread to an object living in another are queued, and Qt can
    // only queue argument types its meta-type system knows.
    qRegisterMetaType<PreviewRows>();
    qRegisterMetaType<LogEvent>();
    qRegisterMetaType<PlanSummary>();
    const AppConfig settings = config.value_or(AppConfig());
    tz_offset_minutes = settings.tz_offset_minutes;
    // At least one digit is kept: a setting of 0 or -2 becomes 1.
    daily_index_digits = std::max(1, settings.daily_index_digits);
    naming_template_id = ren_media_normalize_template_id(settings.naming_template_id);
    auto_rollback_on_error = settings.auto_rollback_on_error;
    conflict_policy = settings.conflict_policy.isEmpty() ? QString::fromLatin1(CONFLICT_POLICY)
                                                         : settings.conflict_policy;
    use_metadata_cache = settings.use_metadata_cache;
    exiftool_only = settings.exiftool_only;
    m_undo_dirname = settings.undo_log_dirname;
    m_undo_prefix = settings.undo_log_prefix;
    // Made last because it takes the directory name and prefix stored just above. Its two
    // callbacks pass log lines and the path of the log on as this object's signals.
    m_undo_log = std::make_unique<UndoLogManager>([this](const LogEvent &event) { emit log_event(event); },
        [this](const QString &path) { emit undo_log_ready(path); }, m_undo_dirname, m_undo_prefix);
}

// The members run() works with are destroyed after this body, so the wait has to stand here. It
// returns at once for a thread that has ended or was never started.
RenameWorker::~RenameWorker()
{
    // Never destroyed while running: the owner waits for the thread first.
    wait();
}

UndoInput RenameWorker::undo_input_from_pairs(const ActionList &actions)
{
    return engine::actions_to_variants(actions);
}

// Asks for a stop and returns without waiting. Nothing is broken off in the middle: the work ends
// where it next polls stop_requested().
void RenameWorker::request_stop()
{
    m_stop = true;
    requestInterruption();
}

bool RenameWorker::stop_requested() const
{
    // Either flag is enough. m_stop is this object's own, so a request made before the thread
    // starts is still seen by the first check in run().
    return m_stop.load() || isInterruptionRequested();
}

// The thread's body: undo_actions selects recovery, otherwise preview_mode selects preview or
// rename. An exception leaving this function would end the whole program, so both handlers turn it
// into a logged error, a closed log and a failed outcome.
void RenameWorker::run()
{
    if (stop_requested()) {
        emit log_event({ LogKind::Summary, QT_TRANSLATE_NOOP("Log", "Operation cancelled.") });
        // Outcomes are sent as English source texts that are only marked for translation;
        // outcome_text() looks them up later.
        emit finished(false, QStringLiteral(QT_TRANSLATE_NOOP("Outcome", "Cancelled")));
        return;
    }
    try {
        if (undo_actions) {
            const bool ok = undo_renames();
            // The cancelled flag is asked before ok, because a stopped walk also returns false and
            // would otherwise be reported as a failure.
            if (cancelled)
                emit finished(false, QStringLiteral(QT_TRANSLATE_NOOP("Outcome", "Recovery cancelled")));
            else
                emit finished(ok,
                    ok ? QStringLiteral(QT_TRANSLATE_NOOP("Outcome", "Recovery completed"))
                       : QStringLiteral(QT_TRANSLATE_NOOP("Outcome", "Recovery failed")));
        } else {
            const bool ok = preview_mode ? generate_preview() : process_files();
            // Entries still being written behind are in the cache before the run says it is done.
            if (m_cache)
                m_cache->settle();
            // The log is let go before the run says it ended: an undo started at that word finds it free.
            m_undo_log->close();
            if (cancelled)
                emit finished(false, QStringLiteral(QT_TRANSLATE_NOOP("Outcome", "Cancelled")));
            else
                emit finished(ok,
                    ok ? QStringLiteral(QT_TRANSLATE_NOOP("Outcome", "Completed"))
                       : QStringLiteral(QT_TRANSLATE_NOOP("Outcome", "Failed")));
        }
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        emit log_event({ LogKind::Error, QT_TRANSLATE_NOOP("Log", "Error: %1"), { text } });
        // The error is recorded before the log is finalized, so that the closing record counts it.
        _record_error(text);
        _finalize_undo_log();
        m_undo_log->close();
        // The prefix has to stay exactly "Failed: ", since outcome_text() recognises it and cuts
        // it off by its length.
        emit finished(false, QStringLiteral("Failed: %1").arg(text));
    } catch (...) {
        const QString text = QStringLiteral("unknown error");
        emit log_event({ LogKind::Error, QT_TRANSLATE_NOOP("Log", "Error: %1"), { text } });
        _record_error(text);
        _finalize_undo_log();
        m_undo_log->close();
        emit finished(false, QStringLiteral("Failed: %1").arg(text));
    }
    m_undo_log->close();
    // The cache's connection belongs to this thread: it ends with the run.
    m_reader.reset();
    m_cache.reset();
}

QString RenameWorker::_build_exiftool_not_found_message() const
{
    return exiftool_not_found_message();
}

// Called by the planner for the names it needs, through the callback given in _build_rename_ops().
// The digits and the template come from the members, so one setting holds for the whole plan.
QString RenameWorker::generate_new_filename(const FileInfo &file_info, long long index) const
{
    return ren_media_build_new_filename(file_info.File, file_info.DateTime, index, file_info.IsPanorama,
                                        file_info.IsLivePhoto, file_info.VideoDuration, daily_index_digits,
                                        naming_template_id);
}

// The one normal form of a path, handed to the planner, the executor and the undo walks alike.
// Lookups by path depend on it: generate_preview() finds a file's step by comparing this form with
// the step's id.
QString RenameWorker::_norm_path(const QString &path) const
{
    return ren_media_norm_path(path);
}

// Asked by the planner while it chooses targets and by the executor while it renames, so both
// follow the same conflict policy.
std::optional<QString> RenameWorker::_resolve_conflict_dst(const QString &dst, const QSet<QString> &reserved_norms) const
{
    return ren_media_resolve_conflict_dst(dst, reserved_norms, conflict_policy);
}

QString RenameWorker::_make_temp_path(const QString &src_path, const QSet<QString> &reserved_norms) const
{
    return engine::_make_temp_path(src_path, reserved_norms);
}

// Reached through the executor's callback. The list it appends to is the one the executor refers
// to, and its size is written into the log's closing record.
void RenameWorker::_emit_rename_step(const QString &old_path, const QString &new_path)
{
    // The undo log already holds this step: the executor writes it before the rename.
    rename_actions.append({old_path, new_path});
    emit rename_action(old_path, new_path);
}

bool RenameWorker::_append_undo_log_record(const UndoLogRecord &record, QString *error)
{
    return m_undo_log->append_record(record, error);
}

bool RenameWorker::_execute_rename_ops(QList<RenameOp> &ops, int total_files, int no_action_count)
{
    // The results of an earlier execution are cleared before the executor starts, not after: a
    // rollback happens inside execute_ops() and fills rolled_back_count and left_renamed during
    // that call.
    error_count = 0;
    error_messages.clear();
    rolled_back = false;
    rolled_back_count = 0;
    left_renamed.clear();
    RenameExecutor &runner = executor();
    // The executor is kept once made, so it is pointed at the list again for each execution.
    runner.set_rename_actions_ref(&rename_actions);
    const ExecutionResult result = runner.execute_ops(ops, total_files, no_action_count);
    // The executor's own total replaces what _record_error() counted through the callback during
    // the run; the messages gathered there stay.
    error_count = result.error_count;
    rolled_back = result.rolled_back;
    processed_count = result.processed_count;
    return result.success;
}

// The executor's way to take back what it has renamed. The walk is written to the run's log as a
// begin record, one record for each step undone or left, and an end record, while the totals go
// into the members the closing record draws on.
RollbackStats RenameWorker::_rollback_rename_actions(const ActionList &actions)
{
    // The steps as made, with the identity of each file, when they are the ones handed over.
    UndoStepList steps = m_made_steps;
    // Pairs of paths carry no file identity. If the list handed over differs from the steps noted
    // here, the steps are rebuilt from the pairs alone.
    if (undo_steps_to_pairs(steps) != actions)
        steps = undo_steps_from_pairs(actions);
    engine::RollbackCallbacks callbacks;
    callbacks.log_cb = [this](const LogEvent &event) { emit log_event(event); };
    callbacks.cancel_cb = [this] { return stop_requested(); };
    callbacks.mark_cancelled_cb = [this] { cancelled = true; };
    callbacks.norm_path_cb = [this](const QString &path) { return _norm_path(path); };
    // The run's log learns how far the rollback got, so an undo after a crash goes on from there.
    callbacks.step_reached_cb = [this](const QString &old_path, const QString &new_path) {
        m_undo_log->append_record(undo_log_undo_record(old_path, new_path));
    };
    callbacks.step_left_cb = [this](const QString &old_path, const QString &new_path, const QString &reason) {
        m_undo_log->append_record(undo_log_undo_skipped_record(old_path, new_path, reason));
    };
    // Files going back are noted as moves too, so their cache entries can follow them in both
    // directions.
    if (use_metadata_cache)
        callbacks.stamped_step_cb = [this](const StampedRename &rename) { _note_cache_move(rename); };
    const QString kind = QStringLiteral("rollback");
    // A step that was logged but never made is marked as failed before the walk's begin record,
    // which keeps it apart from the steps walked back after it.
    _note_failed_step();
    m_undo_log->append_record(undo_log_walk_begin_record(kind));
    const RollbackStats stats = engine::rollback_steps(steps, callbacks);
    // A cancelled walk gets no end record, so the log shows it as unfinished. left_renamed
    // includes the steps that failed, so these are subtracted: 5 left with 2 errors are written as
    // 3 left on purpose and 2 errors.
    if (!cancelled)
        m_undo_log->append_record(undo_log_walk_end_record(kind, stats.undone, stats.left_renamed.size() - stats.errors,
                                                           stats.errors));
    rolled_back_count = stats.undone;
    left_renamed = stats.left_renamed;
    return stats;
}

// Wraps the walk with the bookkeeping for the cache: moves are gathered while files go back and
// applied in one go afterwards.
bool RenameWorker::undo_renames()
{
    m_cache_moves.clear();
    engine::UndoCallbacks callbacks;
    // The files' entries go back with them, so a preview right after an undo reads nothing again.
    if (use_metadata_cache)
        callbacks.stamped_step_cb = [this](const StampedRename &rename) { _note_cache_move(rename); };
    const bool ok = _walk_undo(callbacks);
    // Done whatever the walk returned, because a failed or cancelled undo may still have moved
    // some files.
    _move_cache_entries();
    return ok;
}

// Undoes either a list of pairs held in memory or the steps of a log on disk. The list goes
// straight to the engine; the log is locked, read, walked and written to as the walk goes on. The
// result is true only if the walk was complete and no error was counted, damaged log lines
// included.
bool RenameWorker::_walk_undo(engine::UndoCallbacks &callbacks)
{
    undo_left.clear();
    nothing_to_undo = false;
    callbacks.log_cb = [this](const LogEvent &event) { emit log_event(event); };
    callbacks.progress_cb = [this](int value) { emit_progress(value); };
    callbacks.file_processed_cb = [this](int done, int total) { emit file_processed(done, total); };
    callbacks.cancel_cb = [this] { return stop_requested(); };
    callbacks.mark_cancelled_cb = [this] { cancelled = true; };
    callbacks.norm_path_cb = [this](const QString &path) { return _norm_path(path); };

    // The pointer is null both when there is no input and when the input is a list, so the
    // std::get below is reached only with a list inside.
    const QString *path = undo_actions ? std::get_if<QString>(&*undo_actions) : nullptr;
    if (!path) {
        QVariantList actions;
        if (undo_actions)
            actions = std::get<QVariantList>(*undo_actions);
        return engine::undo_renames(actions, callbacks);
    }

    // One writer per log: the run that writes it, or one undo. The lock is taken before the steps are
    // read, so that nobody adds to them while this undo walks them.
    UndoLogLock lock;
    // The lock is a local of this function and so covers reading, walking and writing. If it is
    // taken already, the holder filled in here goes into the message.
    UndoLogHolder holder;
    if (!lock.try_take(*path, &holder))
        return _fail(undo_log_busy_event(holder));
    UndoStepList steps;
    QStringList unreadable;
    bool renamed_nothing = false;
    {
        // The inner block lets the log's contents go as soon as the parts needed later have been
        // moved out of them.
        UndoLogContents contents = UndoLogManager::read_log(*path);
        if (!contents.readable)
            return _fail({ LogKind::Error, QT_TRANSLATE_NOOP("Log", "Error: cannot read the undo log: %1"),
                { contents.read_error } });
        // Here _fail() is called for its effect and its return value is dropped: the undo goes on
        // with the steps that could be read. The call adds one to error_count however many lines
        // are damaged, so the undo still ends as not successful.
        if (contents.damaged_lines > 0) {
            _fail({ LogKind::Warning,
                QT_TRANSLATE_N_NOOP("Log",
                    "⚠️ Damaged undo log: %n lines could not be read; the steps they held cannot be "
                    "undone."),
                {}, int(contents.damaged_lines) });
        }
        unreadable = std::move(contents.unreadable_steps);
        // An empty list of remaining steps can mean that the run renamed nothing or that
        // everything has been put back already. This flag chooses between the two messages further
        // down.
        renamed_nothing = contents.renames == 0 && !contents.undo_ran && !contents.rolled_back;
        steps = std::move(contents.remaining);
    }
    // The files whose steps could not be read keep their new names: the user is told which.
    const auto name_unreadable = [this, &unreadable] {
        for (const QString &name : std::as_const(unreadable)) {
            emit log_event({ LogKind::Warning,
                QT_TRANSLATE_NOOP("Log", "⚠️ Not restored, its step in the undo log could not be read: %1"),
                { name } });
            undo_left.append(QStringLiteral("%1 (%2)").arg(name, QStringLiteral("unreadable step in the undo log")));
        }
    };
    if (steps.isEmpty()) {
        nothing_to_undo = true;
        emit log_event({ LogKind::Summary,
            renamed_nothing
                ? QT_TRANSLATE_NOOP("Log", "Nothing to undo: this run renamed no file.")
                : QT_TRANSLATE_NOOP(
                    "Log", "Nothing to undo: every step of this log is already undone or rolled back.") });
        name_unreadable();
        emit_progress(100);
        // Having nothing to undo counts as success unless damaged lines were found above.
        return error_count == 0;
    }
    // The log keeps this walk's progress, so an undo cut short can be run again safely and a second
    // undo of a finished one does nothing.
    QString failure;
    const QString kind = QStringLiteral("undo");
    // The step callbacks are set only if the log could be reopened and the begin record written.
    // Otherwise the files are still put back, after a warning, but the progress is not recorded.
    if (m_undo_log->resume(*path, &failure)
        && m_undo_log->append_record(undo_log_walk_begin_record(kind, m_undo_log->resumed_after_cut()), &failure)) {
        callbacks.step_reached_cb = [this](const QString &old_path, const QString &new_path) {
            m_undo_log->append_record(undo_log_undo_record(old_path, new_path));
        };
        callbacks.step_left_cb = [this](const QString &old_path, const QString &new_path, const QString &reason) {
            m_undo_log->append_record(undo_log_undo_skipped_record(old_path, new_path, reason));
        };
    } else {
        emit log_event({ LogKind::Warning, QT_TRANSLATE_NOOP("Log", "Warning: failed to write undo log: %1"),
            { failure } });
    }
    callbacks.replay_checks = true;
    const engine::UndoOutcome outcome = engine::undo_steps(steps, callbacks);
    // As in a rollback, a cancelled walk gets no end record. The steps left include the failed
    // ones: 4 left with 1 failed are written as 3 left and 1 failed.
    if (!outcome.cancelled)
        m_undo_log->append_record(undo_log_walk_end_record(kind, outcome.undone, outcome.left.size() - outcome.failed,
                                                           outcome.failed));
    m_undo_log->close();
    // This assignment replaces the whole list, so the unreadable steps have to be added after it.
    undo_left = outcome.left;
    name_unreadable();
    processed_count = outcome.undone;
    return outcome.complete() && error_count == 0;
}

// The folder the undo log is prepared for. One input folder stands for itself; for selected files
// the common folder is shortened until it holds them all. With /a/b/c/x.jpg and /a/b/d/y.jpg it
// starts as /a/b/c, does not hold /a/b/d, and becomes /a/b.
QString RenameWorker::run_folder() const
{
    if (input_paths.size() == 1 && QFileInfo(input_paths.first()).isDir())
        return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(input_paths.first()).absoluteFilePath()));
    // Selected files: the deepest folder holding them all.
    QString common;
    for (const QString &path : input_paths) {
        const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
        if (common.isNull()) {
            common = folder;
            continue;
        }
        // The slash added to the prefix keeps /a/bc from counting as inside /a/b. The root is
        // tested on its own, because adding a slash to it would give "//", which no cleaned folder
        // here starts with.
        while (!common.isEmpty() && folder != common && !folder.startsWith(common + u'/') && common != u'/') {
            const QString parent = QFileInfo(common).path();
            common = parent == common ? QString() : parent;
        }
    }
    return QDir::toNativeSeparators(common);
}

// Describes what a preview plan was made for, so that a rename can tell whether the plan still
// fits. Only a single folder gets a signature; with selected files the result is empty, and a plan
// is neither kept nor reused.
std::optional<PlanSignature> RenameWorker::_build_plan_signature() const
{
    if (input_paths.size() != 1 || input_paths.first().isEmpty() || !QFileInfo(input_paths.first()).isDir())
        return std::nullopt;
    PlanSignature signature;
    signature.folder = _norm_path(input_paths.first());
    // An empty filter and "all" are made the same value, so a plan made with one matches a request
    // with the other.
    signature.format_filter = format_filter.isEmpty() ? QStringLiteral("all") : format_filter;
    signature.tz_offset_minutes = tz_offset_minutes;
    signature.daily_index_digits = daily_index_digits == 0 ? 3 : daily_index_digits;
    signature.naming_template_id = naming_template_id;
    return signature;
}

// Plans the run without renaming anything and turns the plan into table rows. The plan is first
// reduced to two tables, one with the new name by file id and one with the sidecars by the id of
// the file they follow; then the records are walked in order and each looks up its own entries.
bool RenameWorker::generate_preview()
{
    FileInfoList records;
    const Stage stage = collect_records(false, records);
    if (stage == Stage::Cancelled)
        return _emit_cancel_and_return_false();
    if (stage == Stage::Failed)
        return false;

    std::optional<RenamePlan> plan = _build_rename_ops(records);
    if (!plan)
        return _emit_cancel_and_return_false();
    // Added before the cache is filled, so that the cached list holds the files skipped while
    // collecting as well as those skipped by the plan.
    skipped_entries.append(plan->skipped);
    // A file the plan skips is listed with its reason, never as a row that reads as unchanged.
    QSet<QString> skipped_paths;
    for (const SkippedEntry &entry : std::as_const(plan->skipped))
        skipped_paths.insert(entry.path);

    // The plan moves into the cache, or is let go step by step while the new names are taken from
    // it when nothing will rename from it.
    const std::optional<PlanSignature> signature = _build_plan_signature();
    // A plan is worth keeping only if a later rename could recognise it by its signature.
    const bool keep_plan = signature && keep_preview_plan;
    // Each file's new name (or, while the plan is kept, its target path, the name taken out of it only
    // as its row is made: the paths the plan holds already, where names cut out of them now would be
    // a million texts more at once).
    QHash<QString, QString> new_name_of;
    QHash<QString, QList<std::pair<QString, QString>>> sidecars_of; // media id -> (name, new name)
    new_name_of.reserve(plan->ops.size());
    // Taken now because the plan is released before the rows are made. It only sizes the lists.
    const int row_count = plan->total_files;
    if (keep_plan) {
        for (const RenameOp &op : std::as_const(plan->ops)) {
            if (op.follows.isEmpty())
                new_name_of.insert(op.id, op.dst);
            else
                sidecars_of[op.follows].append({ren_media_base_name(op.src), ren_media_base_name(op.dst)});
        }
    } else {
        // Each target gives way to its name first (about half of it), so that the table below never
        // sits beside a million paths.
        for (RenameOp &op : plan->ops)
            op.dst = ren_media_base_name(op.dst);
        // From the last step back, so the step that came last keeps its name as it would in order.
        while (!plan->ops.isEmpty()) {
            // The reference points into the list, so the texts are moved out before removeLast()
            // destroys the step. Prepending undoes the backward walk: sidecars planned as A, B are
            // met as B, A and end up as A, B again.
            RenameOp &op = plan->ops.last();
            if (!op.follows.isEmpty())
                sidecars_of[op.follows].prepend({ ren_media_base_name(op.src), std::move(op.dst) });
            else if (!new_name_of.contains(op.id))
                new_name_of.insert(op.id, std::move(op.dst));
            plan->ops.removeLast();
        }
    }

    std::optional<PreviewPlanCache> cache;
    if (keep_plan) {
        cache.emplace();
        cache->signature = *signature;
        cache->ops = std::move(plan->ops);
        cache->index_overflows = plan->index_overflows;
        cache->total_files = plan->total_files;
        cache->no_action_count = plan->no_action_count;
        cache->unique_files_with_metadata = records;
        cache->skipped_missing_capture_time_paths = skipped_missing_capture_time_paths;
        cache->skipped = skipped_entries;
    }
    plan.reset();

    PreviewRows rows;
    rows.reserve(row_count);
    FileInfoList row_records;
    row_records.reserve(row_count);
    const qsizetype total = records.size();
    for (qsizetype i = 0; i < total; ++i) {
        if (stop_requested())
            return _emit_cancel_and_return_false();
        const FileInfoPtr &record = records.at(i);
        if (skipped_paths.contains(record->File))
            continue;
        const QString original = ren_media_base_name(record->File);
        // Has to be the same normal form the planner used for a step's id, or the file would be
        // shown as unchanged.
        const QString id = _norm_path(record->File);
        QString renamed = original;
        if (const auto target = new_name_of.find(id); target != new_name_of.end()) {
            // The name stays in the table in place of the path (a name is its own base name).
            renamed = ren_media_base_name(*target);
            *target = renamed;
        }
        // Rows and row_records grow together, one record for each row, so row n of the table
        // belongs to record n. A sidecar's row therefore repeats the record of its media file.
        rows.append({ original, renamed });
        row_records.append(record);
        // Each sidecar that moves with the file gets a row of its own right below it.
        for (const auto &[name, new_name] : sidecars_of.value(id)) {
            rows.append({name, new_name, original});
            row_records.append(record);
        }
        // Making the rows fills the last five percent. With 200 records, the 100th gives 95 + 100
        // * 5 / 200 = 97.
        emit_progress(95 + int((i + 1) * 5 / total));
    }
    new_name_of.clear();
    sidecars_of.clear();

    // Published only here, so a preview cancelled while making its rows leaves the earlier plan in
    // place. When no plan is kept, the assignment clears the old one.
    preview_plan_cache = std::move(cache);
    // Set before the signal, so a receiver that looks up the record of a row finds the list that
    // matches.
    preview_records = row_records;
    emit preview_ready(rows);
    emit_progress(100);
    return true;
}

// Renames the files, from the preview's plan if it fits and from newly collected records
// otherwise. The order is fixed: the log is prepared before anything is renamed, the cache holds
// its entries before the paths change, and the log is finalized whether the execution succeeded or
// not.
bool RenameWorker::process_files()
{
    FileInfoList records;
    QList<RenameOp> ops;
    int total_files = 0;
    int no_action_count = 0;
    bool planned = false;

    const std::optional<PlanSignature> signature = _build_plan_signature();
    // The settings in the signature must all match, and a plan without records is not used, so an
    // empty preview leads to a new collection.
    if (signature && preview_plan_cache && preview_plan_cache->signature == *signature
        && !preview_plan_cache->unique_files_with_metadata.isEmpty()) {
        const PreviewPlanCache &cache = *preview_plan_cache;
        records = cache.unique_files_with_metadata;
        ops = cache.ops;
        total_files = cache.total_files > 0 ? cache.total_files : int(records.size());
        // A negative count means it is not known and is worked out instead: 10 files with 7 steps
        // leave 3 without action.
        no_action_count = cache.no_action_count >= 0 ? cache.no_action_count
                                                     : std::max(0, total_files - int(ops.size()));
        skipped_entries = cache.skipped;
        skipped_missing_capture_time_paths.clear();
        for (const QString &path : cache.skipped_missing_capture_time_paths) {
            if (!path.trimmed().isEmpty())
                skipped_missing_capture_time_paths.append(path);
        }
        emit log_event(
            { LogKind::Progress, QT_TRANSLATE_NOOP("Log", "Using cached preview plan: %1 files, %2 renames"),
                { QString::number(records.size()), QString::number(ops.size()) } });
        // The cache holds no summary, so a small plan with only the steps and the overflows is put
        // together to count from, and the same signal goes out as after fresh planning.
        RenamePlan counted;
        counted.ops = ops;
        counted.index_overflows = cache.index_overflows;
        plan_summary = summarise_plan(counted, daily_index_digits);
        emit plan_summary_ready(plan_summary);
        emit_progress(85);
        planned = true;
    } else {
        const Stage stage = collect_records(true, records);
        if (stage == Stage::Cancelled)
            return _emit_cancel_and_return_false();
        if (stage == Stage::Failed)
            return false;
    }

    // These lists describe one run. Entries left from before would be written to the new log or
    // moved in the cache as if they belonged to it.
    rename_actions.clear();
    m_made_steps.clear();
    m_step_in_flight.reset();
    m_cache_moves.clear();
    processed_count = 0;
    // Without a log a rename could not be undone later, so the run ends here before any file has
    // been touched.
    if (!m_undo_log->prepare(run_folder())) {
        // Why, too: the short log and the command line show this line without the details.
        return _fail({ LogKind::Error,
            QT_TRANSLATE_NOOP(
                "Log", "Error: cannot create undo log file (%1). Operation aborted to protect your files."),
            { m_undo_log->prepare_error() } });
    }
    undo_log_path = m_undo_log->path();

    if (!planned) {
        const std::optional<RenamePlan> plan = _build_rename_ops(records);
        if (!plan)
            return _emit_cancel_and_return_false();
        ops = plan->ops;
        total_files = plan->total_files;
        no_action_count = plan->no_action_count;
        skipped_entries.append(plan->skipped);
        emit log_event({});
    }

    _hold_cache_entries(ops);
    const bool executed = _execute_rename_ops(ops, total_files, no_action_count);
    // Comes before the result is looked at: a run that failed or was rolled back has moved files
    // too, and their entries have to follow.
    _move_cache_entries();
    if (!executed) {
        _finalize_undo_log();
        return false;
    }
    emit log_event({ LogKind::Summary, QT_TRANSLATE_NOOP("Log", "--- Index processing completed: %1 ---"),
        { local_timestamp() } });
    // The sidecars that moved count as files of the run.
    emit log_event({ LogKind::Summary, QT_TRANSLATE_NOOP("Log", "Total processed: %1, renamed: %2"),
        { QString::number(std::max<qsizetype>(records.size(), total_files)),
            QString::number(processed_count) } });
    _finalize_undo_log();
    emit_progress(100);
    return true;
}

// Plans the records and announces the summary. An empty result means the planner was stopped, and
// both callers treat it as a cancellation.
std::optional<RenamePlan> RenameWorker::_build_rename_ops(const FileInfoList &records)
{
    std::optional<RenamePlan> plan
        = planner().build_ops(records, daily_index_digits, [this](const FileInfo &info, long long index) {
              return generate_new_filename(info, index);
          });
    if (plan) {
        plan_summary = summarise_plan(*plan, daily_index_digits);
        emit plan_summary_ready(plan_summary);
        const LogEvent overflow = index_overflow_event(plan_summary);
        // The event has no source text when no index overflowed, and then nothing is logged.
        if (overflow.source)
            emit log_event(overflow);
    }
    return plan;
}

void RenameWorker::_handle_log_event(const LogEvent &event)
{
    emit log_event(event);
}

// Every call raises the count, but an empty message adds no text, so there can be more errors than
// messages.
void RenameWorker::_record_error(const QString &message)
{
    ++error_count;
    if (!message.isEmpty())
        error_messages.append(message);
}

// Logs and records one error. The result is false in every case, so that a caller can end with
// "return _fail(...)".
bool RenameWorker::_fail(const LogEvent &event)
{
    emit log_event(event);
    _record_error(event.text());
    return false;
}

bool RenameWorker::_emit_cancel_and_return_false()
{
    // run() reads this flag to report a cancellation and not a failure, since the false returned
    // here looks the same for both.
    cancelled = true;
    emit log_event({ LogKind::Summary, QT_TRANSLATE_NOOP("Log", "Operation cancelled.") });
    return false;
}

// Marks the pending step as failed in the log, if there is one. Say step A was written and made,
// then B was written but not made: before C is written, B gets its failed record. Resetting the
// step afterwards keeps it from being marked twice.
void RenameWorker::_note_failed_step()
{
    if (!m_step_in_flight)
        return;
    m_undo_log->append_record(undo_log_rename_failed_record(m_step_in_flight->old_path, m_step_in_flight->new_path));
    m_step_in_flight.reset();
}

void RenameWorker::_finalize_undo_log()
{
    // An empty path means no log was opened, as in a preview or in a run that ended before
    // preparing one, and there is nothing to close.
    if (m_undo_log->path().isEmpty())
        return;
    // A step still pending at the end has no successor to mark it, so this is done here, ahead of
    // the closing record.
    _note_failed_step();
    QString failure;
    const UndoLogRecord meta = undo_log_meta_members(error_count, rolled_back, rename_actions.size(), cancelled,
                                                     rolled_back ? 0 : left_renamed.size());
    if (!m_undo_log->finalize(meta, &failure))
        emit log_event({ LogKind::Warning, QT_TRANSLATE_NOOP("Log", "Warning: failed to write undo log: %1"),
            { failure } });
}

void RenameWorker::emit_progress(int value)
{
    // Each signal wakes the receiving thread: a value already shown is not sent again (a large
    // library's rows would otherwise send a million of them).
    value = std::clamp(value, 0, 100);
    // Only a repeat of the last value is held back. A lower value still goes out, so the display
    // can start again from the beginning.
    if (value == m_progress_shown)
        return;
    m_progress_shown = value;
    emit progress_updated(value);
}

// Gives the cache, opened at the first call, or null when it is switched off, which callers have
// to check. It is first used on the run's thread and run() destroys it there.
MetadataCache *RenameWorker::metadata_cache()
{
    if (!use_metadata_cache)
        return nullptr;
    if (!m_cache) {
        m_cache = std::make_unique<MetadataCache>(
            metadata_cache_path.isEmpty() ? MetadataCache::default_path() : metadata_cache_path,
            // A cache that cannot be used costs every file a read: the short log says so, once.
            [this](const LogEvent &event) { emit log_event(event); });
    }
    return m_cache.get();
}

// Hands the cache the current paths of all files about to be renamed. This has to come before the
// first rename, while those paths are still the right ones.
void RenameWorker::_hold_cache_entries(const QList<RenameOp> &ops)
{
    QStringList sources;
    sources.reserve(ops.size());
    for (const RenameOp &op : ops)
        sources.append(op.src);
    if (MetadataCache *cache = metadata_cache())
        cache->hold_entries(sources);
}

void RenameWorker::_note_cache_move(const StampedRename &rename)
{
    m_cache_moves.append(rename);
}

void RenameWorker::_move_cache_entries()
{
    // Returning early also avoids opening the cache just to move nothing.
    if (m_cache_moves.isEmpty())
        return;
    // The exchange empties the list as it hands it over, so a second call cannot apply the same
    // moves again.
    if (MetadataCache *cache = metadata_cache())
        cache->move_entries(std::exchange(m_cache_moves, {}));
}

ExifToolClient &RenameWorker::exiftool_client()
{
    if (!m_client) {
        m_client = std::make_unique<ExifToolClient>();
        // Copied once, when the client is made; a later change to the member does not reach a
        // client that exists already.
        m_client->parallel_batches = exiftool_parallel_batches;
    }
    return *m_client;
}

RenamePlanner &RenameWorker::planner()
{
    // The callbacks hold a bare pointer to this worker, which is sound because the worker owns the
    // planner and outlives it.
    if (!m_planner) {
        m_planner = std::make_unique<RenamePlanner>([this](const LogEvent &event) { emit log_event(event); },
            [this] { return stop_requested(); }, [this](const QString &path) { return _norm_path(path); },
            [this](const QString &dst, const QSet<QString> &reserved) {
                return _resolve_conflict_dst(dst, reserved);
            });
    }
    return *m_planner;
}

RenameExecutor &RenameWorker::executor()
{
    // Built once and kept. The rollback setting is copied into the callbacks at that moment, while
    // the list of renames is passed as a pointer and stays shared.
    if (!m_executor) {
        RenameExecutorCallbacks cb;
        cb.log_cb = [this](const LogEvent &event) { emit log_event(event); };
        cb.file_processed_cb = [this](int done, int total) { emit file_processed(done, total); };
        cb.progress_cb = [this](int value) { emit_progress(value); };
        cb.cancel_cb = [this] { return stop_requested(); };
        cb.emit_cancel_cb = [this] { return _emit_cancel_and_return_false(); };
        cb.norm_path_cb = [this](const QString &path) { return _norm_path(path); };
        cb.resolve_conflict_cb = [this](const QString &dst, const QSet<QString> &reserved) {
            return _resolve_conflict_dst(dst, reserved);
        };
        cb.make_temp_path_cb = [this](const QString &src, const QSet<QString> &reserved) {
            return _make_temp_path(src, reserved);
        };
        // The executor writes each step, then makes it, then reports it made; a step written and
        // not reported made before the next one is written (or the run ends) has failed.
        cb.log_undo_step_cb = [this](const UndoStep &step, QString *error) {
            // The failed record of the step before has to stand in the log ahead of the new step.
            // The size and time below are read at the old path, which works because the file has
            // not been renamed yet.
            _note_failed_step();
            // The file's size and modification time let an undo know it again where its inode
            // number changed (a memory card mounted again).
            const bool logged = _append_undo_log_record(
                undo_log_rename_record(step.old_path, step.new_path, step.identity, file_size_time(step.old_path)),
                error);
            // A step that could not be written is not pending: the log holds nothing about it that
            // would need a failed record.
            if (logged)
                m_step_in_flight = step;
            return logged;
        };
        // The report that a step was made ends its pending state and adds it, with its identity,
        // to the list a rollback walks.
        cb.step_made_cb = [this](const UndoStep &step) {
            m_step_in_flight.reset();
            m_made_steps.append(step);
        };
        if (use_metadata_cache)
            cb.stamped_step_cb = [this](const StampedRename &rename) { _note_cache_move(rename); };
        cb.emit_rename_step_cb = [this](const QString &old_path, const QString &new_path) {
            _emit_rename_step(old_path, new_path);
        };
        cb.record_error_cb = [this](const QString &message) { _record_error(message); };
        cb.rollback_cb = [this](const ActionList &actions) { return _rollback_rename_actions(actions); };
        cb.rename_actions_ref = &rename_actions;
        cb.auto_rollback_on_error = auto_rollback_on_error;
        cb.rollback_performed_cb = [this](bool ok, const QString &message) { emit rollback_performed(ok, message); };
        m_executor = std::make_unique<RenameExecutor>(std::move(cb));
    }
    return *m_executor;
}
