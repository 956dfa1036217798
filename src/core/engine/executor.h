#pragma once

#include "cache/file_stamp.h"
#include "engine/undo_log.h"
#include "records/app_types.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// The executor's collaborators, all supplied by the worker that owns the run.
struct RenameExecutorCallbacks {
    LogSink log_cb;
    std::function<void(int, int)> file_processed_cb; // (files done, total)
    std::function<void(int)> progress_cb;            // percentage
    std::function<bool()> cancel_cb;                 // true when a stop was requested
    std::function<bool()> emit_cancel_cb;            // marks the run stopped and logs it
    std::function<QString(const QString &)> norm_path_cb;
    // (taken target, reserved normalised paths) -> free name, or absent
    std::function<std::optional<QString>(const QString &, const QSet<QString> &)> resolve_conflict_cb;
    // (source path, reserved normalised paths) -> temporary path in the source's folder
    std::function<QString(const QString &, const QSet<QString> &)> make_temp_path_cb;
    // Writes one step to the undo log before it is made, so a crash between the two never leaves a
    // renamed file without its record. False, with the reason, when the log cannot take it: the
    // step is not made and the run stops as failed.
    std::function<bool(const QString &, const QString &, QString *)> log_step_cb;
    // The same with the file's identity; used instead of log_step_cb when set.
    std::function<bool(const UndoStep &, QString *)> log_undo_step_cb;
    // records one step that happened on disk (memory, signal)
    std::function<void(const QString &, const QString &)> emit_rename_step_cb;
    // the same step with the identity of the file it moved, called after emit_rename_step_cb
    std::function<void(const UndoStep &)> step_made_cb;
    // the same step with the file's stamps right before and right after the rename, for the cache
    std::function<void(const StampedRename &)> stamped_step_cb;
    std::function<void(const QString &)> record_error_cb;
    std::function<RollbackStats(const ActionList &)> rollback_cb;
    ActionList *rename_actions_ref = nullptr; // the steps recorded so far in this run
    bool auto_rollback_on_error = true;
    std::function<void(bool, const QString &)> rollback_performed_cb;
};

// Carries out a plan on disk: renames in dependency order so a name is taken only after its holder
// moved away, parks one file under a temporary name to break a cycle, moves a target held by a file
// outside the plan to a free "__DUP" name (one under which its sidecars' names are free too), and
// rolls everything back after errors. A stop ends the run once every unit begun is complete. Never
// replaces an existing file.
class RenameExecutor
{
public:
    explicit RenameExecutor(RenameExecutorCallbacks callbacks);

    void set_rename_actions_ref(ActionList *rename_actions_ref);
    ExecutionResult execute_ops(QList<RenameOp> &ops, int total_files, int no_action_count);

private:
    RenameExecutorCallbacks m_cb;
};

namespace engine {

// A free temporary name in the source's folder: "__renametmp__" + nanoseconds since the epoch +
// the source's extension, not reserved and not on disk.
QString _make_temp_path(const QString &src_path, const QSet<QString> &reserved_norms);

// "YYYY-MM-DD HH:MM:SS" in local time, the stamp of engine log lines.
QString log_timestamp();

} // namespace engine
