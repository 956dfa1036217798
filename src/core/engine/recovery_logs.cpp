#include "engine/recovery_logs.h"
#include "records/user_folders.h"

#include "engine/undo_log.h"
#include "records/app_config.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

QString undo_base_dir(const QString &name)
{
    const QString home = user_folders::home_folder();
    const QString base = !home.isEmpty() && QFileInfo(home).isDir() ? home : QDir::currentPath();
    return QDir(base).filePath(name);
}

bool is_undo_log_name(const QString &file_name, const QString &prefix)
{
    return file_name.startsWith(prefix) && file_name.endsWith(QLatin1String(".jsonl"));
}

bool has_any_undo_logs(const QString &folder, const QString &prefix)
{
    const QDir dir(folder);
    if (!dir.exists())
        return false;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    return std::any_of(names.begin(), names.end(), [&](const QString &n) { return is_undo_log_name(n, prefix); });
}

namespace {

// When a log's run started, as a moment: the start its run record gives (with its offset from UTC),
// else the local time in its name, else its modification time. Names carry local time, so a change
// of the clock's zone (or the hour repeated when summer time ends) would put them out of order.
struct LogOrderKey {
    QDateTime started;
    int number = 0;
    QDateTime modified;
    QString path;
    QString same_second; // folder and name stamp; empty for a name without one
};

// The run record is the log's first line; only that much is read.
QDateTime run_record_start(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QDateTime();
    const QByteArray line = file.readLine(4096);
    if (!line.endsWith('\n'))
        return QDateTime();
    const QJsonObject record = QJsonDocument::fromJson(line).object();
    if (record.value(QStringLiteral("type")).toString() != QLatin1String("run"))
        return QDateTime();
    return QDateTime::fromString(record.value(QStringLiteral("started")).toString(), Qt::ISODateWithMs);
}

// Newer first; the path only keeps the order the same from one listing to the next.
bool started_later(const LogOrderKey &a, const LogOrderKey &b)
{
    if (a.started != b.started)
        return a.started > b.started;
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
        // A log of no bytes is a run that never began (its run record could not be written).
        if (!is_undo_log_name(entry.fileName(), prefix) || (entry.isFile() && entry.size() == 0))
            continue;
        const QString rest = entry.fileName().mid(prefix.size());
        auto [name_stamp, number] = engine::undo_log_name_stamp(rest);
        const bool has_stamp = name_stamp.isValid() && stamped.match(rest).hasMatch();
        const QDateTime modified = entry.lastModified();
        QDateTime started = entry.isFile() ? run_record_start(entry.filePath()) : QDateTime();
        if (!started.isValid())
            started = has_stamp ? name_stamp : modified;
        keys->append({ started.toUTC(), has_stamp ? number : 0, modified.toUTC(), entry.filePath(),
            has_stamp ? folder + u'/' + prefix + rest.left(15) : QString() });
    }
}

// Logs whose names carry the same second were made by runs in that second, and their numbers ("_2",
// "_3") were handed out in the order the runs began: that order stands even where the clock stepped
// back between them (and their recorded starts say otherwise). Each such group keeps the places the
// sort gave it, filled in the order of its numbers.
void order_same_second_by_number(QList<LogOrderKey> &keys)
{
    QHash<QString, QList<qsizetype>> places;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (!keys.at(i).same_second.isEmpty())
            places[keys.at(i).same_second].append(i);
    }
    for (const QList<qsizetype> &group : std::as_const(places)) {
        if (group.size() < 2)
            continue;
        QList<LogOrderKey> members;
        for (const qsizetype place : group)
            members.append(keys.at(place));
        std::stable_sort(members.begin(), members.end(),
            [](const LogOrderKey &a, const LogOrderKey &b) { return a.number > b.number; });
        for (qsizetype i = 0; i < group.size(); ++i)
            keys[group.at(i)] = members.at(i);
    }
}

QStringList paths_newest_first(QList<LogOrderKey> keys)
{
    std::sort(keys.begin(), keys.end(), started_later);
    order_same_second_by_number(keys);
    QStringList paths;
    paths.reserve(keys.size());
    for (const LogOrderKey &key : keys)
        paths.append(key.path);
    return paths;
}

} // namespace

QStringList undo_logs_newest_first(const QStringList &folders, const QString &prefix)
{
    QList<LogOrderKey> keys;
    QStringList seen;
    for (const QString &folder : folders) {
        // A folder given twice (or under two names) is listed once.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen.append(canonical);
        collect_logs(folder, prefix, &keys);
    }
    return paths_newest_first(std::move(keys));
}

QString find_latest_undo_log_in_dir(const QString &folder, const QString &prefix)
{
    return undo_logs_newest_first({ folder }, prefix).value(0);
}

QString find_latest_undo_log_path(const QString &dirname, const QString &prefix)
{
    const QString name = dirname.isEmpty() ? QString::fromLatin1(UNDO_LOG_DIRNAME) : dirname;
    const QString log_prefix = prefix.isEmpty() ? QString::fromLatin1(UNDO_LOG_PREFIX) : prefix;
    const QString latest = find_latest_undo_log_in_dir(undo_base_dir(name), log_prefix);
    if (!latest.isEmpty())
        return latest;
    return find_latest_undo_log_in_dir(undo_base_dir(QString::fromLatin1(LEGACY_UNDO_LOG_DIRNAME)), log_prefix);
}
