#pragma once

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
    std::function<void(const QString &)> log_cb;
    std::function<bool()> cancel_cb;        // true when a stop was requested
    std::function<void()> mark_cancelled_cb; // marks the owner's run as stopped
    std::function<QString(const QString &)> norm_path_cb;
    // Notes in the undo log that the walk reached this step, before it is reversed or skipped.
    std::function<void(const QString &, const QString &)> step_reached_cb;
};

struct UndoCallbacks {
    std::function<void(const QString &)> log_cb;
    std::function<void(int)> progress_cb;
    std::function<void(int, int)> file_processed_cb;
    std::function<bool()> cancel_cb;
    std::function<void()> mark_cancelled_cb;
    std::function<QString(const QString &)> norm_path_cb;
    std::function<void(const QString &, const QString &)> step_reached_cb; // as for the rollback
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

// The undo run; true when no reverse rename failed (skipped steps do not count). A step whose old
// and new paths lie in different folders is refused and counts as failed.
bool undo_renames(const QVariantList &undo_actions, const UndoCallbacks &cb);

} // namespace engine
