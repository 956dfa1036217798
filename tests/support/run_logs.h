#pragma once

// Undo logs of finished runs in each state the history tells apart, written as the program writes
// them. Header-only; links the engine only.
#include "engine/undo_log.h"

#include <QDateTime>
#include <QDir>
#include <QString>

// The names of step i (from 1): the new one has the shape of this program's names, which an undo
// from a log requires.
inline QString run_log_old_name(int i)
{
    return QStringLiteral("a%1.jpg").arg(i);
}
inline QString run_log_new_name(int i)
{
    return QStringLiteral("2024-05-01___%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
}

enum class RunLogKind { Completed, Stopped, RolledBack, PartlyRolledBack, Undone, PartlyUndone, Damaged };

// A run of `count` renames in `folder` that started at `started`.
inline QByteArray run_log_text(
    RunLogKind kind, const QDateTime &started, const QString &folder, int count = 2)
{
    const auto line = [](const UndoLogRecord &record) { return undo_log_json_line(record) + '\n'; };
    const auto old_path = [&](int i) { return QDir(folder).filePath(run_log_old_name(i)); };
    const auto new_path = [&](int i) { return QDir(folder).filePath(run_log_new_name(i)); };
    const auto meta = [&](qint64 errors, bool rolled_back, qint64 left) {
        UndoLogRecord record { { QStringLiteral("type"), QStringLiteral("meta") } };
        record.append(undo_log_meta_members(errors, rolled_back, count, false, left));
        return line(record);
    };
    // A walk back from the last step that reverses all but `left` of them.
    const auto walk = [&](const QString &walk_kind, int left) {
        QByteArray text = line(undo_log_walk_begin_record(walk_kind));
        for (int i = count; i >= 1; --i) {
            text += line(undo_log_undo_record(old_path(i), new_path(i)));
            if (i <= left)
                text
                    += line(undo_log_undo_skipped_record(old_path(i), new_path(i), QStringLiteral("in use")));
        }
        return text + line(undo_log_walk_end_record(walk_kind, count - left, left, 0));
    };

    QByteArray text = line(undo_log_run_record(started));
    for (int i = 1; i <= count; ++i) {
        text += line(undo_log_rename_record(old_path(i), new_path(i)));
        if (kind == RunLogKind::Damaged && i == 1)
            text += "{\"type\": \"rename\", \"old\": \n";
    }
    switch (kind) {
    case RunLogKind::Completed:
    case RunLogKind::Damaged:
        return text + meta(0, false, 0);
    case RunLogKind::Stopped:
        return text;
    case RunLogKind::RolledBack:
        return text + walk(QStringLiteral("rollback"), 0) + meta(1, true, 0);
    case RunLogKind::PartlyRolledBack:
        return text + walk(QStringLiteral("rollback"), 1) + meta(1, false, 1);
    case RunLogKind::Undone:
        return text + meta(0, false, 0) + walk(QStringLiteral("undo"), 0);
    case RunLogKind::PartlyUndone:
        return text + meta(0, false, 0) + walk(QStringLiteral("undo"), 1);
    }
    return text;
}
