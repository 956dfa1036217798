/*
 * Puts files back under their old names, for the automatic rollback of a failed run and for an
 * undo. The entry points at the end bring their input into one list of steps; loose variant
 * records pass through _normalize_action, and a side table keeps the text of those that name no
 * two paths. Two walks go through the list from the last step to the first and hand each to
 * reverse_step, which checks it, makes the rename and returns an outcome. The walks do the
 * counting, the logging and the callbacks, so the rules for a single step live in one place.
 */
#include "engine/rollback.h"

#include "engine/executor.h"
#include "naming/rules.h"
#include "engine/safe_rename.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QVariantHash>
#include <QVariantMap>

namespace engine {

namespace {

// Absent, null and empty values all become nullopt, so the callers have one test for a usable
// path.
std::optional<QString> non_empty(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Needs only value() from the map, which gives an invalid variant for a missing key. The key names
// are tried in order and an empty value does not stop the search: {"old": "", "from": "/p/a.jpg"}
// gives "/p/a.jpg".
template<typename Map>
NormalizedAction from_record(const Map &record)
{
    const auto first_of = [&record](std::initializer_list<const char *> names) -> std::optional<QString> {
        for (const char *name : names) {
            if (const auto text = non_empty(record.value(QString::fromLatin1(name))))
                return text;
        }
        return std::nullopt;
    };
    return {first_of({"old", "old_path", "from"}), first_of({"new", "new_path", "to"})};
}

// Fewer than two items give two absent paths, even when the first is usable; items after the
// second are ignored.
NormalizedAction from_sequence(const QVariantList &items)
{
    if (items.size() < 2)
        return {};
    return {non_empty(items.at(0)), non_empty(items.at(1))};
}

// The owner's normaliser goes first where it is set, so that paths compare here as they do in the
// run that owns the walk.
QString norm(const std::function<QString(const QString &)> &norm_path_cb, const QString &path)
{
    return norm_path_cb ? norm_path_cb(path) : naming::norm_path(path);
}

// Another file holds the old name (a case-only rename on Windows normalises to the same text).
bool old_name_taken(const QString &old_path, const QString &new_path,
                    const std::function<QString(const QString &)> &norm_path_cb)
{
    return path_status(old_path).exists() && norm(norm_path_cb, old_path) != norm(norm_path_cb, new_path);
}

// The folder a path lies in, as the file system sees it: links and ".." resolved where the folder
// exists, so a crafted path cannot pass for a neighbour.
QString folder_of(const QString &path, const std::function<QString(const QString &)> &norm_path_cb)
{
    const QString parent = naming::parent_path(path);
    // Only the folder is resolved, not the file, so a file that is itself a link counts as lying
    // where the link is. canonicalFilePath() is empty for a folder that does not exist; the
    // normalised text of the path then decides.
    const QString canonical = parent.isEmpty() ? QString() : QFileInfo(parent).canonicalFilePath();
    return norm(
        norm_path_cb, canonical.isEmpty() ? naming::parent_path(norm(norm_path_cb, path)) : canonical);
}

// The program only ever renames a file within its folder; a step between folders comes from a
// damaged or crafted log.
bool same_folder(const QString &old_path, const QString &new_path,
                 const std::function<QString(const QString &)> &norm_path_cb)
{
    return folder_of(old_path, norm_path_cb) == folder_of(new_path, norm_path_cb);
}

// The action as it was handed over, for the invalid-record line.
QString action_text(const QVariant &action)
{
    // Tested before the JSON conversion, which has no object or array form for a pair.
    if (action.metaType() == QMetaType::fromType<ActionPair>()) {
        const auto pair = action.value<ActionPair>();
        return QStringLiteral("(%1, %2)").arg(pair.first, pair.second);
    }
    const QJsonValue json = QJsonValue::fromVariant(action);
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    if (!action.isValid() || action.isNull())
        return QStringLiteral("null");
    return action.toString();
}

} // namespace

// Dispatches on the exact stored type rather than on what QVariant could convert, so a bare string
// or a number falls through to two absent paths.
NormalizedAction _normalize_action(const QVariant &action)
{
    const QMetaType type = action.metaType();
    if (type == QMetaType::fromType<ActionPair>()) {
        const auto pair = action.value<ActionPair>();
        return {non_empty(pair.first), non_empty(pair.second)};
    }
    if (type == QMetaType::fromType<QVariantMap>())
        return from_record(action.toMap());
    if (type == QMetaType::fromType<QVariantHash>())
        return from_record(action.toHash());
    if (type == QMetaType::fromType<QJsonObject>())
        return from_record(action.toJsonObject().toVariantMap());
    if (type == QMetaType::fromType<QStringList>() || type == QMetaType::fromType<QVariantList>())
        return from_sequence(action.toList());
    if (type == QMetaType::fromType<QJsonArray>())
        return from_sequence(action.toJsonArray().toVariantList());
    return {};
}

// Wraps each pair whole, in the form _normalize_action tests for first.
QVariantList actions_to_variants(const ActionList &actions)
{
    QVariantList variants;
    variants.reserve(actions.size());
    for (const ActionPair &action : actions)
        variants.append(QVariant::fromValue(action));
    return variants;
}

// Looks at the shape of the last path component, not at whether the date exists:
// "2024-05-01_001.jpg" and "2024-99-99_x.jpg" pass, "2024-5-1_001.jpg" does not.
bool has_program_name_shape(const QString &path)
{
    static const QRegularExpression date_first(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_"));
    return naming::is_temporary_name(path) || date_first.match(naming::base_name(path)).hasMatch();
}

namespace {

// The steps of any form of action; an action that names no two paths becomes an empty step, its
// text kept for the log line.
UndoStepList steps_of(const QVariantList &actions, QHash<qsizetype, QString> *invalid)
{
    // Each action gives exactly one step, in the same order, so a key in `invalid` is also the
    // index of its step. Dropping a bad action instead would shift the later ones: with three
    // actions and the second unreadable, the result is three steps, the middle one empty, and the
    // text under key 1.
    UndoStepList steps;
    steps.reserve(actions.size());
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const auto [old_path, new_path] = _normalize_action(actions.at(i));
        if (old_path && new_path) {
            // A bare pair tells nothing about the file's identity, so that member stays unset.
            steps.append({*old_path, *new_path, std::nullopt});
        } else {
            steps.append(UndoStep{});
            if (invalid)
                invalid->insert(i, action_text(actions.at(i)));
        }
    }
    return steps;
}

// Left and Failed both mean that the file was not put back, and the walks name both; only Failed
// counts as an error. InPlace means the file already has its old name, so it does not spoil a
// run's success.
enum class Outcome { Undone, InPlace, Left, Failed };

// reverse_step logs nothing itself. The undo prints `line` for each step, while the rollback
// ignores it and builds its own warning from `shown_reason`.
struct StepResult {
    Outcome outcome = Outcome::Undone;
    QString reason; // for a step left or failed, as the undo log keeps it (English)
    LogEvent line; // the undo's log line
    QString shown_reason = {}; // the reason in the user's language
    StampedRename stamped = {}; // a step undone: the file's stamps around the rename
};

// Both walks fill this by position, so reordering the flags would swap their meaning without a
// compile error.
struct WalkSetup {
    std::function<QString(const QString &)> norm_path_cb;
    bool check_folders = true; // an undo's steps may come from anywhere; a rollback's are the run's own
    bool replay_checks = false;
    bool stamp = false; // the cache moves its entries back: stamp each file around its rename
};

// The first check that fails decides the outcome, so their order matters: a step between two
// folders whose file is also gone is Failed as refused, not Left as missing. The empty-path check
// has to come first, since the others look the paths up on disk.
StepResult reverse_step(const UndoStep &step, const QString &invalid_text, const WalkSetup &setup)
{
    const QString old_name = naming::base_name(step.old_path);
    const QString new_name = naming::base_name(step.new_path);
    // The reason is kept in English in the undo log; the user reads it translated.
    const auto reason = [](const char *text, const QString &value = QString()) {
        // The English text is also the translation key, so the literals passed in must stay marked
        // for the "Log" context.
        return std::pair { fill_placeholders(QString::fromUtf8(text), { value }),
            fill_placeholders(QCoreApplication::translate("Log", text), { value }) };
    };
    const auto result = [](Outcome outcome, const std::pair<QString, QString> &why, LogEvent line,
                            StampedRename stamped = {}) {
        return StepResult { outcome, why.first, std::move(line), why.second, std::move(stamped) };
    };
    if (step.old_path.isEmpty() || step.new_path.isEmpty())
        return result(Outcome::Left, reason(QT_TRANSLATE_NOOP("Log", "invalid recovery record")),
            { LogKind::Detail, QT_TRANSLATE_NOOP("Log", "Skipped: invalid recovery record: %1"),
                { invalid_text } });
    if (setup.check_folders && !same_folder(step.old_path, step.new_path, setup.norm_path_cb))
        return result(Outcome::Failed, reason(QT_TRANSLATE_NOOP("Log", "refused: not in the same folder")),
            { LogKind::Error,
                QT_TRANSLATE_NOOP("Log", "Error: refused to move a file between folders: %1 -> %2"),
                { step.new_path, step.old_path } });
    const PathStatus at_new = path_status(step.new_path);
    if (!at_new.exists()) {
        const PathStatus at_old = path_status(step.old_path);
        // Nothing is at the new name, but the file may already be back, for instance after an
        // earlier undo. It must be the step's own file; otherwise a stranger holding the old name
        // would pass as a restored one. The log line is the same in both cases.
        const bool in_place = at_old.movable() && is_step_file(step, step.old_path, at_old);
        return result(in_place ? Outcome::InPlace : Outcome::Left,
            reason(QT_TRANSLATE_NOOP("Log", "file not found")),
            { LogKind::Detail, QT_TRANSLATE_NOOP("Log", "Skipped: file not found: %1"), { new_name } });
    }
    if (!at_new.movable())
        return result(Outcome::Failed, reason(QT_TRANSLATE_NOOP("Log", "refused: not a file")),
            { LogKind::Error, QT_TRANSLATE_NOOP("Log", "Error: refused to move what is not a file: %1"),
                { step.new_path } });
    // The new name is the one tested, because the program gave it; the old name was there before
    // and may have any shape.
    if (setup.replay_checks && !has_program_name_shape(step.new_path))
        return result(Outcome::Failed,
            reason(QT_TRANSLATE_NOOP("Log", "refused: not a name this program writes")),
            { LogKind::Error,
                QT_TRANSLATE_NOOP("Log", "Error: refused to rename a file this program did not name: %1"),
                { step.new_path } });
    // The same file may come back with another device number or inode (a disk attached again, a
    // card mounted again): its size and modification time tell it.
    if (!is_step_file(step, step.new_path, at_new))
        return result(Outcome::Left, reason(QT_TRANSLATE_NOOP("Log", "another file now has this name")),
            { LogKind::Detail, QT_TRANSLATE_NOOP("Log", "Skipped: another file now has this name: %1"),
                { new_name } });
    if (old_name_taken(step.old_path, step.new_path, setup.norm_path_cb))
        return result(Outcome::Left, reason(QT_TRANSLATE_NOOP("Log", "target already exists: %1"), old_name),
            { LogKind::Detail, QT_TRANSLATE_NOOP("Log", "Skipped: target already exists: %1"),
                { old_name } });
    QString failure;
    // The paths run in the direction of this rename, from the new name to the old. The first stamp
    // has to be taken before safe_rename, since nothing is left at that path afterwards;
    // safe_rename fills in the second.
    StampedRename stamped { step.new_path, step.old_path,
        setup.stamp ? file_stamp(step.new_path) : std::nullopt, {} };
    if (safe_rename(step.new_path, step.old_path, &failure, setup.stamp ? &stamped.after : nullptr))
        return result(Outcome::Undone, {},
            { LogKind::Detail, QT_TRANSLATE_NOOP("Log", "Recovered: %1 -> %2"), { new_name, old_name } },
            stamped);
    return result(Outcome::Failed, { failure, failure },
        { LogKind::Error, QT_TRANSLATE_NOOP("Log", "Error: failed to recover %1: %2"),
            { new_name, failure } });
}

// Gives for example "/p/2024-05-01_001.jpg (file not found)", or "? (invalid recovery record)" for
// an empty step. Both values go into one arg() call, so a "%2" inside a path is not replaced by
// the reason.
QString left_entry(const UndoStep &step, const QString &reason)
{
    return QStringLiteral("%1 (%2)").arg(step.new_path.isEmpty() ? QStringLiteral("?") : step.new_path, reason);
}

// The folder and name-shape checks are off here, because the steps are the run's own.
RollbackStats rollback_walk(const UndoStepList &steps, const QHash<qsizetype, QString> &invalid,
                            const RollbackCallbacks &cb)
{
    RollbackStats stats;
    if (steps.isEmpty())
        return stats;
    const QString time = log_stamp_now();
    const WalkSetup setup { cb.norm_path_cb, false, false, cb.take_stamps };
    // Backwards, because a later step may start from the name an earlier one made. After A -> T
    // and T -> B, the file is at B: B -> T must come first, or T -> A finds nothing to move. The
    // index is signed so that the loop can end at -1.
    for (qsizetype i = steps.size() - 1; i >= 0; --i) {
        // Asked between steps, never during a rename. Steps already reversed stay so, and those
        // not reached are not listed in `left_renamed`; only `ok` tells that the walk is
        // incomplete.
        if (cb.cancel_cb && cb.cancel_cb()) {
            if (cb.mark_cancelled_cb)
                cb.mark_cancelled_cb();
            stats.ok = false;
            return stats;
        }
        const UndoStep &step = steps.at(i);
        const bool valid = !step.old_path.isEmpty() && !step.new_path.isEmpty();
        // Called before the rename, so that a walk cut off during the step has already noted
        // reaching it. An empty step has no paths to report.
        if (valid && cb.step_reached_cb)
            cb.step_reached_cb(step.old_path, step.new_path);
        const StepResult result = reverse_step(step, invalid.value(i), setup);
        switch (result.outcome) {
        case Outcome::Undone:
            ++stats.undone;
            if (cb.step_reversed_cb)
                cb.step_reversed_cb(result.stamped);
            break;
        case Outcome::InPlace: ++stats.skipped; break;
        case Outcome::Left: ++stats.skipped; break;
        case Outcome::Failed:
            ++stats.errors;
            if (cb.log_cb)
                cb.log_cb({ LogKind::Warning,
                    QT_TRANSLATE_NOOP("Log", "Warning: auto rollback failed: %1 -> %2: %3"),
                    { naming::base_name(step.new_path), naming::base_name(step.old_path),
                        result.shown_reason },
                    -1, time });
            break;
        }
        if (result.outcome == Outcome::Left || result.outcome == Outcome::Failed) {
            stats.left_renamed.append(left_entry(step, result.reason));
            if (valid && cb.step_left_cb)
                cb.step_left_cb(step.old_path, step.new_path, result.reason);
        }
    }
    // The error count alone is not enough, since a step that was Left raises only `skipped`. Three
    // steps undone and one left give errors 0, yet `ok` is false because a file keeps its new
    // name.
    stats.ok = stats.errors == 0 && stats.left_renamed.isEmpty();
    return stats;
}

// Unlike the rollback, this reports every step to the log and the progress callbacks, and it
// always refuses moves between folders.
UndoOutcome undo_walk(const UndoStepList &steps, const QHash<qsizetype, QString> &invalid, const UndoCallbacks &cb)
{
    const auto log = [&cb](const LogEvent &event) {
        if (cb.log_cb)
            cb.log_cb(event);
    };
    const auto progress = [&cb](int percent) {
        if (cb.progress_cb)
            cb.progress_cb(percent);
    };
    UndoOutcome outcome;
    // An empty list counts as one failure, which makes complete() false; progress still goes to
    // 100 so that a display can finish.
    if (steps.isEmpty()) {
        log({ LogKind::Summary, QT_TRANSLATE_NOOP("Log", "No rename record to recover.") });
        progress(100);
        outcome.failed = 1; // nothing was restored
        return outcome;
    }
    const int total = static_cast<int>(steps.size());
    log({ LogKind::Progress, QT_TRANSLATE_N_NOOP("Log", "Recovery started (%n actions)"), {}, total,
        log_stamp_now() });

    const WalkSetup setup { cb.norm_path_cb, true, cb.replay_checks, cb.take_stamps };
    // Takes in both InPlace and Left for the summary line, while the outcome keeps them apart. Of
    // five steps, three undone, one in place and one missing read "success 3, skipped 2, failed
    // 0", and the missing one alone makes the undo incomplete.
    int skipped = 0;
    int handled = 0;
    for (qsizetype i = steps.size() - 1; i >= 0; --i) {
        // Returns without the summary counts or the final 100; the outcome keeps what was undone
        // and left so far.
        if (cb.cancel_cb && cb.cancel_cb()) {
            if (cb.mark_cancelled_cb)
                cb.mark_cancelled_cb();
            log({ LogKind::Summary, QT_TRANSLATE_NOOP("Log", "Recovery cancelled.") });
            outcome.cancelled = true;
            return outcome;
        }
        const UndoStep &step = steps.at(i);
        const bool valid = !step.old_path.isEmpty() && !step.new_path.isEmpty();
        if (valid && cb.step_reached_cb)
            cb.step_reached_cb(step.old_path, step.new_path);
        const StepResult result = reverse_step(step, invalid.value(i), setup);
        log(result.line);
        switch (result.outcome) {
        case Outcome::Undone:
            ++outcome.undone;
            if (cb.step_reversed_cb)
                cb.step_reversed_cb(result.stamped);
            break;
        case Outcome::InPlace:
            ++outcome.in_place;
            ++skipped;
            break;
        case Outcome::Left:
            outcome.left.append(left_entry(step, result.reason));
            ++skipped;
            break;
        case Outcome::Failed:
            outcome.left.append(left_entry(step, result.reason));
            ++outcome.failed;
            break;
        }
        if ((result.outcome == Outcome::Left || result.outcome == Outcome::Failed) && valid && cb.step_left_cb)
            cb.step_left_cb(step.old_path, step.new_path, result.reason);
        ++handled;
        // Widened first, because handled * 100 would overflow a 32-bit int beyond about 21 million
        // steps. The division rounds down: three steps give 33, 66 and 100.
        progress(static_cast<int>(static_cast<qint64>(handled) * 100 / total));
        if (cb.file_processed_cb)
            cb.file_processed_cb(handled, total);
    }
    log({ LogKind::Summary, QT_TRANSLATE_NOOP("Log", "Recovery completed: success %1, skipped %2, failed %3"),
        { QString::number(outcome.undone), QString::number(skipped), QString::number(outcome.failed) }, -1,
        log_stamp_now() });
    // Without these the short log would not say which files keep their new names.
    for (const QString &entry : std::as_const(outcome.left))
        log({ LogKind::Warning, QT_TRANSLATE_NOOP("Log", "⚠️ Not restored: %1"), { entry } });
    progress(100);
    return outcome;
}

} // namespace

RollbackStats _rollback_rename_actions(const ActionList &actions, const RollbackCallbacks &cb)
{
    return rollback_walk(undo_steps_from_pairs(actions), {}, cb);
}

// An unreadable record does not stop the walk: it counts as skipped and is listed with "?" as its
// path, which makes `ok` false.
RollbackStats _rollback_rename_actions(const QVariantList &actions, const RollbackCallbacks &cb)
{
    QHash<qsizetype, QString> invalid;
    const UndoStepList steps = steps_of(actions, &invalid);
    return rollback_walk(steps, invalid, cb);
}

// Takes the steps as they are, so an identity recorded with a step still reaches the is_step_file
// check.
RollbackStats rollback_steps(const UndoStepList &steps, const RollbackCallbacks &cb)
{
    return rollback_walk(steps, {}, cb);
}

// The bool folds several cases together: a cancelled walk, a failed or left step and an empty list
// all give false. undo_steps returns the details.
bool undo_renames(const QVariantList &undo_actions, const UndoCallbacks &cb)
{
    QHash<qsizetype, QString> invalid;
    const UndoStepList steps = steps_of(undo_actions, &invalid);
    return undo_walk(steps, invalid, cb).complete();
}

UndoOutcome undo_steps(const UndoStepList &steps, const UndoCallbacks &cb)
{
    return undo_walk(steps, {}, cb);
}

} // namespace engine
