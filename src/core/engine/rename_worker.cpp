#include "engine/rename_worker.h"

#include "engine/executor.h"
#include "metadata/exiftool_client.h"
#include "engine/planner.h"
#include "engine/rollback.h"
#include "naming/rules.h"
#include "engine/undo_log.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <exception>

namespace {

QString local_timestamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

RenameWorker::RenameWorker(const QStringList &input_paths_, bool preview_mode_, std::optional<UndoInput> undo_actions_,
                           const QString &format_filter_, const std::optional<AppConfig> &config, QObject *parent)
    : QThread(parent)
    , input_paths(input_paths_)
    , preview_mode(preview_mode_)
    , undo_actions(std::move(undo_actions_))
    , format_filter(format_filter_)
{
    qRegisterMetaType<PreviewRows>();
    const AppConfig settings = config.value_or(AppConfig());
    tz_offset_minutes = settings.tz_offset_minutes;
    daily_index_digits = std::max(1, settings.daily_index_digits);
    naming_template_id = ren_media_normalize_template_id(settings.naming_template_id);
    auto_rollback_on_error = settings.auto_rollback_on_error;
    conflict_policy = settings.conflict_policy.isEmpty() ? QString::fromLatin1(CONFLICT_POLICY)
                                                         : settings.conflict_policy;
    m_undo_dirname = settings.undo_log_dirname;
    m_undo_prefix = settings.undo_log_prefix;
    m_undo_log = std::make_unique<UndoLogManager>([this](const QString &line) { emit log_message(line); },
                                                  [this](const QString &path) { emit undo_log_ready(path); },
                                                  m_undo_dirname, m_undo_prefix);
}

RenameWorker::~RenameWorker()
{
    // Never destroyed while running: the owner waits for the thread first.
    wait();
}

UndoInput RenameWorker::undo_input_from_pairs(const ActionList &actions)
{
    return engine::actions_to_variants(actions);
}

void RenameWorker::request_stop()
{
    m_stop = true;
    requestInterruption();
}

bool RenameWorker::stop_requested() const
{
    return m_stop.load() || isInterruptionRequested();
}

void RenameWorker::run()
{
    if (stop_requested()) {
        emit log_message(QStringLiteral("Operation cancelled."));
        emit finished(false, QStringLiteral("Cancelled"));
        return;
    }
    try {
        if (undo_actions) {
            const bool ok = undo_renames();
            if (cancelled)
                emit finished(false, QStringLiteral("Recovery cancelled"));
            else
                emit finished(ok, ok ? QStringLiteral("Recovery completed") : QStringLiteral("Recovery failed"));
        } else {
            const bool ok = preview_mode ? generate_preview() : process_files();
            if (cancelled)
                emit finished(false, QStringLiteral("Cancelled"));
            else
                emit finished(ok, ok ? QStringLiteral("Completed") : QStringLiteral("Failed"));
        }
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        emit log_message(QStringLiteral("Error: %1").arg(text));
        _record_error(text);
        _finalize_undo_log();
        emit finished(false, QStringLiteral("Failed: %1").arg(text));
    } catch (...) {
        const QString text = QStringLiteral("unknown error");
        emit log_message(QStringLiteral("Error: %1").arg(text));
        _record_error(text);
        _finalize_undo_log();
        emit finished(false, QStringLiteral("Failed: %1").arg(text));
    }
    m_undo_log->close();
}

bool RenameWorker::check_exiftool()
{
    ExifToolClient &client = exiftool_client();
    const bool ok = client.check_available();
    exiftool_path = client.exiftool_path;
    exiftool_version = client.exiftool_version;
    return ok;
}

QString RenameWorker::_build_exiftool_not_found_message() const
{
    return exiftool_not_found_message();
}

QString RenameWorker::generate_new_filename(const FileInfo &file_info, long long index) const
{
    return ren_media_build_new_filename(file_info.File, file_info.DateTime, index, file_info.IsPanorama,
                                        file_info.IsLivePhoto, file_info.VideoDuration, daily_index_digits,
                                        naming_template_id);
}

QString RenameWorker::_norm_path(const QString &path) const
{
    return ren_media_norm_path(path);
}

std::optional<QString> RenameWorker::_resolve_conflict_dst(const QString &dst, const QSet<QString> &reserved_norms) const
{
    return ren_media_resolve_conflict_dst(dst, reserved_norms, conflict_policy);
}

QString RenameWorker::_make_temp_path(const QString &src_path, const QSet<QString> &reserved_norms) const
{
    return engine::_make_temp_path(src_path, reserved_norms);
}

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
    error_count = 0;
    error_messages.clear();
    rolled_back = false;
    RenameExecutor &runner = executor();
    runner.set_rename_actions_ref(&rename_actions);
    const ExecutionResult result = runner.execute_ops(ops, total_files, no_action_count);
    error_count = result.error_count;
    rolled_back = result.rolled_back;
    processed_count = result.processed_count;
    return result.success;
}

RollbackStats RenameWorker::_rollback_rename_actions(const ActionList &actions)
{
    engine::RollbackCallbacks callbacks;
    callbacks.log_cb = [this](const QString &line) { emit log_message(line); };
    callbacks.cancel_cb = [this] { return stop_requested(); };
    callbacks.mark_cancelled_cb = [this] { cancelled = true; };
    callbacks.norm_path_cb = [this](const QString &path) { return _norm_path(path); };
    // The run's log learns how far the rollback got, so an undo after a crash goes on from there.
    callbacks.step_reached_cb = [this](const QString &old_path, const QString &new_path) {
        m_undo_log->append_record(undo_log_undo_record(old_path, new_path));
    };
    return engine::_rollback_rename_actions(actions, callbacks);
}

bool RenameWorker::undo_renames()
{
    QVariantList actions;
    bool progress_logged = false;
    if (undo_actions) {
        if (const auto *path = std::get_if<QString>(&*undo_actions)) {
            actions = engine::actions_to_variants(UndoLogManager::load_actions(*path));
            // The log keeps this walk's progress, so an undo cut short can be run again safely.
            QString failure;
            progress_logged = actions.isEmpty() || m_undo_log->resume(*path, &failure);
            if (!progress_logged)
                emit log_message(QStringLiteral("Warning: failed to write undo log: %1").arg(failure));
        } else {
            actions = std::get<QVariantList>(*undo_actions);
        }
    }
    engine::UndoCallbacks callbacks;
    callbacks.log_cb = [this](const QString &line) { emit log_message(line); };
    callbacks.progress_cb = [this](int value) { emit_progress(value); };
    callbacks.file_processed_cb = [this](int done, int total) { emit file_processed(done, total); };
    callbacks.cancel_cb = [this] { return stop_requested(); };
    callbacks.mark_cancelled_cb = [this] { cancelled = true; };
    callbacks.norm_path_cb = [this](const QString &path) { return _norm_path(path); };
    if (progress_logged) {
        callbacks.step_reached_cb = [this](const QString &old_path, const QString &new_path) {
            m_undo_log->append_record(undo_log_undo_record(old_path, new_path));
        };
    }
    return engine::undo_renames(actions, callbacks);
}

std::optional<PlanSignature> RenameWorker::_build_plan_signature() const
{
    if (input_paths.size() != 1 || input_paths.first().isEmpty() || !QFileInfo(input_paths.first()).isDir())
        return std::nullopt;
    PlanSignature signature;
    signature.folder = _norm_path(input_paths.first());
    signature.format_filter = format_filter.isEmpty() ? QStringLiteral("all") : format_filter;
    signature.tz_offset_minutes = tz_offset_minutes;
    signature.daily_index_digits = daily_index_digits == 0 ? 3 : daily_index_digits;
    signature.naming_template_id = naming_template_id;
    return signature;
}

bool RenameWorker::generate_preview()
{
    FileInfoList records;
    const Stage stage = collect_records(false, records);
    if (stage == Stage::Cancelled)
        return _emit_cancel_and_return_false();
    if (stage == Stage::Failed)
        return false;

    const std::optional<RenamePlan> plan = _build_rename_ops(records);
    if (!plan)
        return _emit_cancel_and_return_false();

    QHash<QString, QString> new_name_of;
    QHash<QString, QList<const RenameOp *>> sidecars_of;
    for (const RenameOp &op : plan->ops) {
        if (op.follows.isEmpty())
            new_name_of.insert(op.id, ren_media_base_name(op.dst));
        else
            sidecars_of[op.follows].append(&op);
    }

    PreviewRows rows;
    rows.reserve(plan->total_files);
    FileInfoList row_records;
    row_records.reserve(plan->total_files);
    const qsizetype total = records.size();
    for (qsizetype i = 0; i < total; ++i) {
        if (stop_requested())
            return _emit_cancel_and_return_false();
        const FileInfoPtr &record = records.at(i);
        const QString original = ren_media_base_name(record->File);
        const QString id = _norm_path(record->File);
        rows.append({original, new_name_of.value(id, original)});
        row_records.append(record);
        // Each sidecar that moves with the file gets a row of its own right below it.
        for (const RenameOp *sidecar : sidecars_of.value(id)) {
            rows.append({ren_media_base_name(sidecar->src), ren_media_base_name(sidecar->dst), original});
            row_records.append(record);
        }
        emit_progress(95 + int((i + 1) * 5 / total));
    }

    if (const std::optional<PlanSignature> signature = _build_plan_signature()) {
        PreviewPlanCache cache;
        cache.signature = *signature;
        cache.ops = plan->ops;
        cache.total_files = plan->total_files;
        cache.no_action_count = plan->no_action_count;
        cache.unique_files_with_metadata = records;
        cache.skipped_missing_capture_time_paths = skipped_missing_capture_time_paths;
        preview_plan_cache = std::move(cache);
    } else {
        preview_plan_cache.reset();
    }
    preview_records = row_records;
    emit preview_ready(rows);
    emit_progress(100);
    return true;
}

bool RenameWorker::process_files()
{
    FileInfoList records;
    QList<RenameOp> ops;
    int total_files = 0;
    int no_action_count = 0;
    bool planned = false;

    const std::optional<PlanSignature> signature = _build_plan_signature();
    if (signature && preview_plan_cache && preview_plan_cache->signature == *signature
        && !preview_plan_cache->unique_files_with_metadata.isEmpty()) {
        const PreviewPlanCache &cache = *preview_plan_cache;
        records = cache.unique_files_with_metadata;
        ops = cache.ops;
        total_files = cache.total_files > 0 ? cache.total_files : int(records.size());
        no_action_count = cache.no_action_count >= 0 ? cache.no_action_count
                                                     : std::max(0, total_files - int(ops.size()));
        skipped_missing_capture_time_paths.clear();
        for (const QString &path : cache.skipped_missing_capture_time_paths) {
            if (!path.trimmed().isEmpty())
                skipped_missing_capture_time_paths.append(path);
        }
        emit log_message(QStringLiteral("Using cached preview plan: %1 files, %2 renames")
                             .arg(records.size())
                             .arg(ops.size()));
        emit_progress(85);
        planned = true;
    } else {
        const Stage stage = collect_records(true, records);
        if (stage == Stage::Cancelled)
            return _emit_cancel_and_return_false();
        if (stage == Stage::Failed)
            return false;
    }

    rename_actions.clear();
    processed_count = 0;
    if (!m_undo_log->prepare()) {
        return _fail(QStringLiteral("Error: cannot create undo log file. Operation aborted to protect your files."));
    }
    undo_log_path = m_undo_log->path();

    if (!planned) {
        const std::optional<RenamePlan> plan = _build_rename_ops(records);
        if (!plan)
            return _emit_cancel_and_return_false();
        ops = plan->ops;
        total_files = plan->total_files;
        no_action_count = plan->no_action_count;
        emit log_message(QString());
    }

    if (!_execute_rename_ops(ops, total_files, no_action_count)) {
        _finalize_undo_log();
        return false;
    }
    emit log_message(QStringLiteral("--- Index processing completed: %1 ---").arg(local_timestamp()));
    // The sidecars that moved count as files of the run.
    emit log_message(QStringLiteral("Total processed: %1, renamed: %2")
                         .arg(std::max<qsizetype>(records.size(), total_files))
                         .arg(processed_count));
    _finalize_undo_log();
    emit_progress(100);
    return true;
}

std::optional<RenamePlan> RenameWorker::_build_rename_ops(const FileInfoList &records)
{
    return planner().build_ops(records, daily_index_digits, [this](const FileInfo &info, long long index) {
        return generate_new_filename(info, index);
    });
}

void RenameWorker::_handle_log_event(const LogEvent &event)
{
    QString line;
    switch (event.type) {
    case EventType::ERROR:
        line = QStringLiteral("Error: %1").arg(event.message);
        break;
    case EventType::WARNING:
        line = QStringLiteral("Warning: %1").arg(event.message);
        break;
    case EventType::SYSTEM:
        line = QStringLiteral("--- %1 ---").arg(event.message);
        break;
    case EventType::INFO:
        line = event.message;
        break;
    }
    emit log_message(line);
}

void RenameWorker::_record_error(const QString &message)
{
    ++error_count;
    if (!message.isEmpty())
        error_messages.append(message);
}

bool RenameWorker::_fail(const QString &message)
{
    if (!message.isEmpty())
        emit log_message(message);
    _record_error(message);
    return false;
}

bool RenameWorker::_emit_cancel_and_return_false()
{
    cancelled = true;
    emit log_message(QStringLiteral("Operation cancelled."));
    return false;
}

void RenameWorker::_finalize_undo_log()
{
    if (m_undo_log->path().isEmpty())
        return;
    QString failure;
    if (!m_undo_log->finalize(undo_log_meta_members(error_count, rolled_back, rename_actions.size()), &failure))
        emit log_message(QStringLiteral("Warning: failed to write undo log: %1").arg(failure));
}

void RenameWorker::emit_progress(int value)
{
    emit progress_updated(std::clamp(value, 0, 100));
}

ExifToolClient &RenameWorker::exiftool_client()
{
    if (!m_client) {
        m_client = std::make_unique<ExifToolClient>();
        m_client->parallel_batches = exiftool_parallel_batches;
    }
    return *m_client;
}

RenamePlanner &RenameWorker::planner()
{
    if (!m_planner) {
        m_planner = std::make_unique<RenamePlanner>([this](const QString &line) { emit log_message(line); },
                                                    [this] { return stop_requested(); },
                                                    [this](const QString &path) { return _norm_path(path); });
    }
    return *m_planner;
}

RenameExecutor &RenameWorker::executor()
{
    if (!m_executor) {
        RenameExecutorCallbacks cb;
        cb.log_cb = [this](const QString &line) { emit log_message(line); };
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
        cb.log_step_cb = [this](const QString &old_path, const QString &new_path, QString *error) {
            return _append_undo_log_record(undo_log_rename_record(old_path, new_path), error);
        };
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
