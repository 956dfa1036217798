/*
 * Lists past runs from the undo logs on disk and words a single run as a short phrase. The log
 * paths are collected newest first, and each is read in summary form into one entry, so the list
 * keeps that order. An entry's state comes from the log's content unless something holds the log,
 * which is asked before the reading.
 */
#include "engine/run_history.h"

#include "engine/recovery_logs.h"
#include "records/app_config.h"
#include "records/log_event.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// Empty arguments fall back to the default names. The legacy folder is searched as well, whatever
// folder is given, with the same prefix.
QStringList run_history_log_paths(const QString &dirname, const QString &prefix)
{
    const QString name = dirname.isEmpty() ? QString::fromLatin1(UNDO_LOG_DIRNAME) : dirname;
    const QString log_prefix = prefix.isEmpty() ? QString::fromLatin1(UNDO_LOG_PREFIX) : prefix;
    return undo_logs_newest_first(
        { undo_base_dir(name), undo_base_dir(QString::fromLatin1(LEGACY_UNDO_LOG_DIRNAME)) }, log_prefix);
}

QString describe_run(const QDateTime &started, const QString &folder, qsizetype steps, bool in_user_language)
{
    // The English form bypasses the translator, so it has to fill in %n itself; a negative n means
    // the text has no count.
    const auto text = [in_user_language](const char *source, int n = -1) {
        if (in_user_language)
            return QCoreApplication::translate("RunHistory", source, nullptr, n);
        QString english = QString::fromUtf8(source);
        return n < 0 ? english : english.replace(QLatin1String("%n"), QString::number(n));
    };
    const QString when = started.isValid()
        ? started.toLocalTime().toString(QString::fromLatin1(LOG_TIME_FORMAT))
        : text(QT_TRANSLATE_NOOP("RunHistory", "an unknown time"));
    const QString where = folder.isEmpty() ? text(QT_TRANSLATE_NOOP("RunHistory", "an unknown folder"))
                                           : QDir::toNativeSeparators(folder);
    // A translation can choose its own plural, but the English source has only "%n steps", so one
    // is handled apart: 0 gives "0 steps", 1 gives "1 step".
    const QString count = in_user_language || steps != 1
        ? text(QT_TRANSLATE_N_NOOP("RunHistory", "%n steps"), int(steps))
        : QStringLiteral("1 step");
    return fill_placeholders(
        text(QT_TRANSLATE_NOOP("RunHistory", "the run of %1 in %2 (%3)")), { when, where, count });
}

RunHistoryEntry read_run_history_entry(const QString &log_path)
{
    // Asked before reading: a run that ends while its log is read is still shown as running, never as
    // stopped at the step the reading reached.
    const std::optional<UndoLogHolder> holder = undo_log_holder(log_path);
    const UndoLogContents contents = UndoLogManager::read_log_summary(log_path);
    RunHistoryEntry entry;
    entry.holder = holder;
    entry.log_path = log_path;
    entry.readable = contents.readable;
    entry.read_error = contents.read_error;
    entry.started = contents.started;
    // A log without a usable start time still gets one from its file name where that holds a
    // stamp.
    if (!entry.started.isValid())
        entry.started = engine::undo_log_name_stamp(QFileInfo(log_path).fileName()).first;
    entry.common_folder = contents.common_folder;
    entry.renames = contents.renames;
    entry.steps = contents.step_count;
    entry.remaining = contents.remaining_count;
    entry.state = contents.readable ? contents.state : UndoLogState::Damaged;
    entry.damaged_lines = contents.damaged_lines;
    // Comes last so that it overrides the content's state, Damaged included.
    if (holder)
        entry.state = UndoLogState::Running;
    return entry;
}

QList<RunHistoryEntry> read_run_history(const QString &dirname, const QString &prefix)
{
    QList<RunHistoryEntry> entries;
    for (const QString &path : run_history_log_paths(dirname, prefix))
        entries.append(read_run_history_entry(path));
    return entries;
}
