#include "engine/recovery_logs.h"

#include "engine/undo_log.h"
#include "records/app_config.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString undo_base_dir(const QString &name)
{
    const QString home = QDir::homePath();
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

QString find_latest_undo_log_in_dir(const QString &folder, const QString &prefix)
{
    const QFileInfo folder_info(folder);
    if (!folder_info.isDir())
        return QString();
    // The run that started last: the time in the log's name and its number among runs of the same
    // second, else (a name without that stamp) the modification time.
    struct Key {
        QDateTime time;
        int number = 0;
        QDateTime modified;
    };
    const auto later = [](const Key &a, const Key &b) {
        if (a.time != b.time)
            return a.time > b.time;
        if (a.number != b.number)
            return a.number > b.number;
        return a.modified > b.modified;
    };
    QString latest;
    Key latest_key;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        if (!is_undo_log_name(entry.fileName(), prefix))
            continue;
        const QDateTime modified = entry.lastModified();
        if (!modified.isValid())
            continue;
        static const QRegularExpression stamped(QStringLiteral("^\\d{8}_\\d{6}(_\\d{1,9})?\\.jsonl$"));
        const QString rest = entry.fileName().mid(prefix.size());
        auto [stamp, number] = engine::undo_log_name_stamp(rest);
        if (!stamp.isValid() || !stamped.match(rest).hasMatch())
            stamp = modified;
        const Key key{stamp, number, modified};
        if (latest.isEmpty() || later(key, latest_key)) {
            latest = entry.filePath();
            latest_key = key;
        }
    }
    return latest;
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
