#pragma once

#include "engine/undo_log.h"
#include "engine/undo_log_lock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One run as the history lists it: what its log says, without its steps.
struct RunHistoryEntry {
    QString log_path;
    bool readable = false;
    QString read_error;
    QDateTime started; // may be invalid
    QString common_folder;
    qsizetype renames = 0;
    qsizetype steps = 0;
    qsizetype remaining = 0; // steps still to undo
    UndoLogState state = UndoLogState::Damaged;
    qsizetype damaged_lines = 0;
    // The process holding the log (state Running): the run still going on, or an undo of it.
    std::optional<UndoLogHolder> holder;

    // The state in words; a log that cannot be read counts as damaged.
    QString state_text() const { return undo_log_state_text(state); }
    bool can_undo() const { return readable && remaining > 0 && !holder; }
};

// Which run an undo takes back, in words: "the run of 2024-05-03 10:15:00 in /photos/Trip (2 steps)",
// its start in local time; "an unknown time" or "an unknown folder" where the log does not tell.
// "the run of 2026-12-15 10:04:05 in /photos (12 steps)", in the user's language or in English (the
// CLI's JSON).
QString describe_run(
    const QDateTime &started, const QString &folder, qsizetype steps, bool in_user_language = true);

// Every undo log of the recovery folder and of the folder of earlier versions, the run that started
// last first: by the time and number in the log's name, by modification time for a name without them.
// Empty names take the program's own folder name and prefix.
QStringList run_history_log_paths(const QString &dirname = QString(), const QString &prefix = QString());

// Reads one log (line by line; may take a while for a long run).
RunHistoryEntry read_run_history_entry(const QString &log_path);

// The whole history, read in order.
QList<RunHistoryEntry> read_run_history(
    const QString &dirname = QString(), const QString &prefix = QString());
