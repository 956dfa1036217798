/*
 * Dates files by the eight digits that open their folder's name. One pass over the input puts each
 * file whose folder has such a date into two maps, one by date and one by folder; other files get
 * no record. The folder map only feeds the log, while the date map is sorted and turned into
 * records. Files of different folders that share a date are numbered in one run, so their
 * positions within the day do not collide.
 */
#include "metadata/folder_date_fallback.h"

#include "naming/rules.h"

#include <QFile>
#include <QMap>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <tuple>

namespace {

// Limits only the log lines that name single files; the files beyond it are still dated. A folder
// of 53 files gets 50 such lines and one more that counts the remaining 3.
constexpr int kListedFilesPerFolder = 50;

struct DatedFile {
    QString path;
    QString folder;
    QString folder_folded;
    QString name_folded;
    QString date_digits;
    QDate date;
    qint64 mtime_ns = 0;
};

// Nanoseconds since the epoch of the file's last change; 0 when it cannot be read.
qint64 modification_time_ns(const QString &path)
{
    // With an error code passed in, last_write_time reports a missing or unreadable file here
    // instead of throwing, so one bad file does not end the run; it sorts as if changed at the
    // epoch.
    std::error_code error;
    const std::filesystem::path native(QFile::encodeName(path).toStdString());
    const auto stamp = std::filesystem::last_write_time(native, error);
    if (error)
        return 0;
    // The epoch of file_clock differs between standard libraries, so the stamp is moved to the
    // system clock before its nanoseconds are counted.
    const auto system_time = std::chrono::file_clock::to_sys(stamp);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(system_time.time_since_epoch()).count();
}

} // namespace

std::optional<QDate> folder_date_prefix(const QString &folder_name)
{
    // Eleven is eight digits plus three underscores, so a name that ends right after the
    // underscores still counts.
    if (folder_name.size() < 11 || folder_name.mid(8, 3) != QLatin1String("___"))
        return std::nullopt;
    for (int i = 0; i < 8; ++i) {
        const QChar c = folder_name.at(i);
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // Eight digits need not be a date: "20230231___Trip" passes the loop above but gives an
    // invalid QDate and is turned down here.
    const QDate date(
        folder_name.left(4).toInt(), folder_name.mid(4, 2).toInt(), folder_name.mid(6, 2).toInt());
    if (!date.isValid() || date.year() < 1)
        return std::nullopt;
    return date;
}

QSet<QString> run_folder_date_fallback(const QStringList &files, FileInfoList &file_infos,
    const LogSink &log_line, const std::function<bool()> &interrupted)
{
    const auto stop_requested = [&interrupted] { return interrupted && interrupted(); };
    if (files.isEmpty())
        return {};

    QMap<QString, QList<DatedFile>> by_date; // yyyyMMdd sorts as the date does
    QMap<QString, QList<DatedFile>> by_folder;
    for (const QString &path : files) {
        if (stop_requested())
            return {};
        const QString folder = naming::parent_name(path);
        if (folder.isEmpty())
            continue;
        const std::optional<QDate> date = folder_date_prefix(folder);
        if (!date)
            continue;
        DatedFile entry;
        entry.path = path;
        entry.folder = folder;
        entry.folder_folded = folder.toCaseFolded();
        entry.name_folded = naming::base_name(path).toCaseFolded();
        entry.date_digits = folder.left(8);
        entry.date = *date;
        entry.mtime_ns = modification_time_ns(path);
        by_date[entry.date_digits].append(entry);
        by_folder[folder].append(entry);
    }
    if (by_date.isEmpty())
        return {};

    if (log_line) {
        // The keys are case-sensitive, so folders differing only in case keep separate groups; the
        // stable sort then lists them next to each other in their map order.
        QStringList folders = by_folder.keys();
        std::stable_sort(folders.begin(), folders.end(),
            [](const QString &a, const QString &b) { return a.toCaseFolded() < b.toCaseFolded(); });
        for (const QString &folder : folders) {
            QList<DatedFile> entries = by_folder.value(folder);
            std::stable_sort(entries.begin(), entries.end(), [](const DatedFile &a, const DatedFile &b) {
                return std::tie(a.name_folded, a.mtime_ns) < std::tie(b.name_folded, b.mtime_ns);
            });
            log_line({ LogKind::Progress,
                QT_TRANSLATE_N_NOOP(
                    "Log", "%n files in fallback mode: folder date used (%1) | indexing = filename, mtime"),
                { folder }, int(entries.size()) });
            for (qsizetype i = 0; i < entries.size() && i < kListedFilesPerFolder; ++i)
                log_line({ LogKind::Detail, QT_TRANSLATE_NOOP("Log", "  file in fallback: %1"),
                    { entries.at(i).path } });
            if (entries.size() > kListedFilesPerFolder)
                log_line({ LogKind::Detail, QT_TRANSLATE_N_NOOP("Log", "  ... and %n more fallback files"),
                    {}, int(entries.size() - kListedFilesPerFolder) });
        }
    }

    QSet<QString> added;
    for (auto it = by_date.begin(); it != by_date.end(); ++it) {
        QList<DatedFile> &entries = it.value();
        // The folder comes first, so each folder's files stay together within the day. The
        // modification time only decides between names equal apart from case, and full ties keep
        // the order of `files`.
        std::stable_sort(entries.begin(), entries.end(), [](const DatedFile &a, const DatedFile &b) {
            return std::tie(a.folder_folded, a.name_folded, a.mtime_ns)
                < std::tie(b.folder_folded, b.name_folded, b.mtime_ns);
        });
        for (qsizetype n = 0; n < entries.size(); ++n) {
            if (stop_requested())
                return added;
            const DatedFile &entry = entries.at(n);
            auto info = std::make_shared<FileInfo>();
            info->path = entry.path;
            // Midnight plus the file's position keeps the day's order through every later sort.
            info->capture_time = LocalDateTime(entry.date, QTime(0, 0), int(n));
            info->city_name = naming::fallback_manual_date_event(entry.folder);
            info->is_folder_date_fallback = true;
            file_infos.append(info);
            added.insert(entry.path);
        }
    }
    return added;
}
