#pragma once

#include "cache/file_stamp.h"
#include "engine/undo_log.h"
#include "records/app_types.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>
#include <utility>

// Reversing recorded rename steps: the automatic rollback of a failed run and the user's undo.
// Both walk the steps from the last to the first and rename each file back, skipping steps that
// no longer apply. The worker that owns a run supplies the callbacks.
namespace engine {

struct RollbackCallbacks {
    LogSink log_cb;
    std::function<bool()> cancel_cb;        // true when a stop was requested
    std::function<void()> mark_cancelled_cb; // marks the owner's run as stopped
    std::function<QString(const QString &)> norm_path_cb;
    // Notes in the undo log that the walk reached this step, before it is reversed or skipped.
    std::function<void(const QString &, const QString &)> step_reached_cb;
    // Notes in the undo log that the walk left this step as it was, with the reason.
    std::function<void(const QString &, const QString &, const QString &)> step_left_cb;
    // A step reversed; with `take_stamps`, with the file's stamps right before and right after (the
    // metadata cache moves its entries by them).
    std::function<void(const StampedRename &)> step_reversed_cb;
    bool take_stamps = false;
};

struct UndoCallbacks {
    LogSink log_cb;
    std::function<void(int)> progress_cb;
    std::function<void(int, int)> file_processed_cb;
    std::function<bool()> cancel_cb;
    std::function<void()> mark_cancelled_cb;
    std::function<QString(const QString &)> norm_path_cb;
    std::function<void(const QString &, const QString &)> step_reached_cb; // as for the rollback
    std::function<void(const QString &, const QString &, const QString &)> step_left_cb;
    std::function<void(const StampedRename &)> step_reversed_cb; // as for the rollback
    bool take_stamps = false;
    // A log from anywhere is replayed: a step is made only when the file at its new path has a name
    // of this program's own shape (or is one of its temporary park names).
    bool replay_checks = false;
};

// How an undo went: steps reversed, steps already in place (the file holds its old name), steps
// whose file keeps its new name (named in `left`, "path (reason)"), and failures (refused steps
// included).
struct UndoOutcome {
    int undone = 0;
    int in_place = 0;
    int failed = 0;
    QStringList left;
    bool cancelled = false;
    // Every step restored or already in place.
    bool complete() const { return !cancelled && failed == 0 && left.isEmpty(); }
};

using NormalizedAction = std::pair<std::optional<QString>, std::optional<QString>>;

// An action is a pair (old, new) (ActionPair), a key/value record (QVariantMap, QVariantHash,
// QJsonObject: old/old_path/from and new/new_path/to), or a sequence of two or more items
// (QStringList, QVariantList, QJsonArray). Anything else gives two absent paths.
NormalizedAction _normalize_action(const QVariant &action);

// The actions' steps as variants, for the walks below.
QVariantList actions_to_variants(const ActionList &actions);

RollbackStats _rollback_rename_actions(const QVariantList &actions, const RollbackCallbacks &cb);
RollbackStats _rollback_rename_actions(const ActionList &actions, const RollbackCallbacks &cb);
RollbackStats rollback_steps(const UndoStepList &steps, const RollbackCallbacks &cb);

// The undo run; true when every step was restored or already in place. A step whose old and new
// paths lie in different folders, or whose new path is no file or link, is refused and counts as
// failed; a step whose file cannot be moved back (its old name taken, another file at its new
// name, the file gone) is skipped and named.
bool undo_renames(const QVariantList &undo_actions, const UndoCallbacks &cb);
UndoOutcome undo_steps(const UndoStepList &steps, const UndoCallbacks &cb);

// A name this program writes: a capture date first, or one of its temporary park names.
bool has_program_name_shape(const QString &path);

} // namespace engine
