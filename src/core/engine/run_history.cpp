#include "engine/run_history.h"

#include "engine/recovery_logs.h"
#include "records/app_config.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

struct LogOrderKey {
    QDateTime time;
    int number = 0;
    QDateTime modified;
    QString path;
};

// Newer first; the path only keeps the order the same from one listing to the next.
bool started_later(const LogOrderKey &a, const LogOrderKey &b)
{
    if (a.time != b.time)
        return a.time > b.time;
    if (a.number != b.number)
        return a.number > b.number;
    if (a.modified != b.modified)
        return a.modified > b.modified;
    return a.path < b.path;
}

void collect_logs(const QString &folder, const QString &prefix, QList<LogOrderKey> *keys)
{
    if (!QFileInfo(folder).isDir())
        return;
    static const QRegularExpression stamped(QStringLiteral("^\\d{8}_\\d{6}(_\\d{1,9})?\\.jsonl$"));
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        if (!is_undo_log_name(entry.fileName(), prefix))
            continue;
        const QString rest = entry.fileName().mid(prefix.size());
        auto [stamp, number] = engine::undo_log_name_stamp(rest);
        const QDateTime modified = entry.lastModified();
        if (!stamp.isValid() || !stamped.match(rest).hasMatch())
            stamp = modified;
        keys->append({ stamp, number, modified, entry.filePath() });
    }
}

} // namespace

QStringList run_history_log_paths(const QString &dirname, const QString &prefix)
{
    const QString name = dirname.isEmpty() ? QString::fromLatin1(UNDO_LOG_DIRNAME) : dirname;
    const QString log_prefix = prefix.isEmpty() ? QString::fromLatin1(UNDO_LOG_PREFIX) : prefix;
    QList<LogOrderKey> keys;
    const QString recovery = undo_base_dir(name);
    const QString legacy = undo_base_dir(QString::fromLatin1(LEGACY_UNDO_LOG_DIRNAME));
    collect_logs(recovery, log_prefix, &keys);
    // A recovery folder configured under the legacy name is listed once.
    if (QFileInfo(legacy).canonicalFilePath() != QFileInfo(recovery).canonicalFilePath())
        collect_logs(legacy, log_prefix, &keys);
    std::sort(keys.begin(), keys.end(), started_later);
    QStringList paths;
    paths.reserve(keys.size());
    for (const LogOrderKey &key : keys)
        paths.append(key.path);
    return paths;
}

RunHistoryEntry read_run_history_entry(const QString &log_path)
{
    const UndoLogContents contents = UndoLogManager::read_log(log_path);
    RunHistoryEntry entry;
    entry.log_path = log_path;
    entry.readable = contents.readable;
    entry.read_error = contents.read_error;
    entry.started = contents.started;
    if (!entry.started.isValid())
        entry.started = engine::undo_log_name_stamp(QFileInfo(log_path).fileName()).first;
    entry.common_folder = contents.common_folder;
    entry.renames = contents.renames;
    entry.steps = contents.steps.size();
    entry.remaining = contents.remaining.size();
    entry.state = contents.readable ? contents.state : UndoLogState::Damaged;
    entry.damaged_lines = contents.damaged_lines;
    return entry;
}

QList<RunHistoryEntry> read_run_history(const QString &dirname, const QString &prefix)
{
    QList<RunHistoryEntry> entries;
    for (const QString &path : run_history_log_paths(dirname, prefix))
        entries.append(read_run_history_entry(path));
    return entries;
}
