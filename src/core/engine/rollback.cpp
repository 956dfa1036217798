#include "engine/rollback.h"

#include "engine/executor.h"
#include "naming/rules.h"
#include "engine/safe_rename.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QVariantHash>
#include <QVariantMap>

namespace engine {

namespace {

std::optional<QString> non_empty(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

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

NormalizedAction from_sequence(const QVariantList &items)
{
    if (items.size() < 2)
        return {};
    return {non_empty(items.at(0)), non_empty(items.at(1))};
}

QString norm(const std::function<QString(const QString &)> &norm_path_cb, const QString &path)
{
    return norm_path_cb ? norm_path_cb(path) : ren_media_norm_path(path);
}

// Another file holds the old name (a case-only rename on Windows normalises to the same text).
bool old_name_taken(const QString &old_path, const QString &new_path,
                    const std::function<QString(const QString &)> &norm_path_cb)
{
    const QFileInfo info(old_path);
    return (info.exists() || info.isSymLink()) && norm(norm_path_cb, old_path) != norm(norm_path_cb, new_path);
}

// The folder a path lies in, as the file system sees it: links and ".." resolved where the folder
// exists, so a crafted path cannot pass for a neighbour.
QString folder_of(const QString &path, const std::function<QString(const QString &)> &norm_path_cb)
{
    const QString parent = ren_media_parent_path(path);
    const QString canonical = parent.isEmpty() ? QString() : QFileInfo(parent).canonicalFilePath();
    return norm(norm_path_cb, canonical.isEmpty() ? ren_media_parent_path(norm(norm_path_cb, path)) : canonical);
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

QVariantList actions_to_variants(const ActionList &actions)
{
    QVariantList variants;
    variants.reserve(actions.size());
    for (const ActionPair &action : actions)
        variants.append(QVariant::fromValue(action));
    return variants;
}

RollbackStats _rollback_rename_actions(const ActionList &actions, const RollbackCallbacks &cb)
{
    return _rollback_rename_actions(actions_to_variants(actions), cb);
}

RollbackStats _rollback_rename_actions(const QVariantList &actions, const RollbackCallbacks &cb)
{
    RollbackStats stats;
    if (actions.isEmpty())
        return stats;
    const QString time = log_timestamp();
    for (qsizetype i = actions.size() - 1; i >= 0; --i) {
        if (cb.cancel_cb && cb.cancel_cb()) {
            if (cb.mark_cancelled_cb)
                cb.mark_cancelled_cb();
            stats.ok = false;
            return stats;
        }
        const auto [old_path, new_path] = _normalize_action(actions.at(i));
        if (old_path && new_path && cb.step_reached_cb)
            cb.step_reached_cb(*old_path, *new_path);
        if (!old_path || !new_path || !QFileInfo::exists(*new_path)
            || old_name_taken(*old_path, *new_path, cb.norm_path_cb)) {
            ++stats.skipped;
            continue;
        }
        QString failure;
        if (safe_rename(*new_path, *old_path, &failure)) {
            ++stats.undone;
        } else {
            ++stats.errors;
            if (cb.log_cb)
                cb.log_cb(QStringLiteral("[%1] Warning: auto rollback failed: %2 -> %3: %4")
                              .arg(time, ren_media_base_name(*new_path), ren_media_base_name(*old_path), failure));
        }
    }
    stats.ok = stats.errors == 0;
    return stats;
}

bool undo_renames(const QVariantList &undo_actions, const UndoCallbacks &cb)
{
    const auto log = [&cb](const QString &line) {
        if (cb.log_cb)
            cb.log_cb(line);
    };
    const auto progress = [&cb](int percent) {
        if (cb.progress_cb)
            cb.progress_cb(percent);
    };
    if (undo_actions.isEmpty()) {
        log(QStringLiteral("No rename record to recover."));
        progress(100);
        return false;
    }
    const int total = static_cast<int>(undo_actions.size());
    log(QStringLiteral("[%1] Recovery started (%2 actions)").arg(log_timestamp()).arg(total));

    int undone = 0;
    int skipped = 0;
    int errors = 0;
    int handled = 0;
    for (qsizetype i = undo_actions.size() - 1; i >= 0; --i) {
        if (cb.cancel_cb && cb.cancel_cb()) {
            if (cb.mark_cancelled_cb)
                cb.mark_cancelled_cb();
            log(QStringLiteral("Recovery cancelled."));
            return false;
        }
        const QVariant &action = undo_actions.at(i);
        const auto [old_path, new_path] = _normalize_action(action);
        if (old_path && new_path && cb.step_reached_cb)
            cb.step_reached_cb(*old_path, *new_path);
        if (!old_path || !new_path) {
            ++skipped;
            log(QStringLiteral("Skipped: invalid recovery record: %1").arg(action_text(action)));
        } else if (!same_folder(*old_path, *new_path, cb.norm_path_cb)) {
            ++errors;
            log(QStringLiteral("Error: refused to move a file between folders: %1 -> %2").arg(*new_path, *old_path));
        } else if (!QFileInfo::exists(*new_path)) {
            ++skipped;
            log(QStringLiteral("Skipped: file not found: %1").arg(ren_media_base_name(*new_path)));
        } else if (old_name_taken(*old_path, *new_path, cb.norm_path_cb)) {
            ++skipped;
            log(QStringLiteral("Skipped: target already exists: %1").arg(ren_media_base_name(*old_path)));
        } else {
            QString failure;
            if (safe_rename(*new_path, *old_path, &failure)) {
                ++undone;
                log(QStringLiteral("Recovered: %1 -> %2")
                        .arg(ren_media_base_name(*new_path), ren_media_base_name(*old_path)));
            } else {
                ++errors;
                log(QStringLiteral("Error: failed to recover %1: %2").arg(ren_media_base_name(*new_path), failure));
            }
        }
        ++handled;
        progress(static_cast<int>(static_cast<qint64>(handled) * 100 / total));
        if (cb.file_processed_cb)
            cb.file_processed_cb(handled, total);
    }
    log(QStringLiteral("[%1] Recovery completed: success %2, skipped %3, failed %4")
            .arg(log_timestamp()).arg(undone).arg(skipped).arg(errors));
    progress(100);
    return errors == 0;
}

} // namespace engine
