// The collection stage shared by preview and rename: files, metadata, both fallbacks, the skipped
// report, sorting and deduplication.
#include "engine/job_run.h"

#include "engine/planner.h"
#include "engine/safe_rename.h"

#include "metadata/cached_metadata_reader.h"
#include "metadata/exiftool_client.h"
#include "selection/file_list_scanner.h"
#include "metadata/folder_date_fallback.h"
#include "metadata/native_still_reader.h"
#include "naming/rules.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <future>
#include <memory>
#include <vector>
#include <map>

namespace {

constexpr const char *kNoMediaFound = QT_TRANSLATE_NOOP("Log", "No supported media files found.");
constexpr int kSkippedFilesShownPerFolder = 50;

// Keeps ExifTool running for both metadata passes and ends it however the stage ends, so no
// ExifTool process outlives the run.
class ExifToolSessionScope
{
public:
    explicit ExifToolSessionScope(ExifToolClient &client)
        : m_client(client)
    {
        m_client.begin_session();
    }
    ~ExifToolSessionScope() { m_client.end_session(); }
    ExifToolSessionScope(const ExifToolSessionScope &) = delete;
    ExifToolSessionScope &operator=(const ExifToolSessionScope &) = delete;

private:
    ExifToolClient &m_client;
};
// Skipped paths by parent folder: folders and then names in case-insensitive order.
QList<std::pair<QString, QStringList>> skipped_by_folder(const QStringList &skipped)
{
    QMap<QString, QStringList> by_folder;
    for (const QString &path : skipped)
        by_folder[naming::parent_path(path)].append(path);
    QStringList folders = by_folder.keys();
    std::stable_sort(folders.begin(), folders.end(),
        [](const QString &a, const QString &b) { return a.toCaseFolded() < b.toCaseFolded(); });
    QList<std::pair<QString, QStringList>> groups;
    for (const QString &folder : std::as_const(folders)) {
        QStringList paths = by_folder.value(folder);
        std::stable_sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
            return naming::base_name(a).toCaseFolded() < naming::base_name(b).toCaseFolded();
        });
        groups.append({ folder, paths });
    }
    return groups;
}

// The lines of one folder of a skipped-files report: the folder, its first files, and a count of
// the rest. `file_line` holds the path as %1.
QList<LogEvent> skipped_folder_lines(const QString &folder, const QStringList &paths, const char *file_line)
{
    QList<LogEvent> lines;
    if (!folder.isEmpty())
        lines << LogEvent { LogKind::Detail, QT_TRANSLATE_NOOP("Log", "  Folder: %1"), { folder } };
    for (qsizetype i = 0; i < paths.size() && i < kSkippedFilesShownPerFolder; ++i)
        lines << LogEvent { LogKind::Detail, file_line, { paths.at(i) } };
    if (paths.size() > kSkippedFilesShownPerFolder)
        lines << LogEvent { LogKind::Detail, QT_TRANSLATE_N_NOOP("Log", "    ... and %n more skipped files"),
            {}, int(paths.size() - kSkippedFilesShownPerFolder) };
    return lines;
}

} // namespace

bool JobRun::exiftool_missing()
{
    if (!m_reader || !m_reader->exiftool_checked())
        return false;
    ExifToolClient &client = exiftool_client();
    exiftool_path = client.exiftool_path;
    exiftool_version = client.exiftool_version;
    if (!m_reader->exiftool_missing())
        return false;
    fail(log_text_event(LogKind::Error, exiftool_not_found_message()));
    return true;
}

SkippedFiles JobRun::skipped_files() const
{
    SkippedFiles skipped;
    for (const QString &path : skipped_missing_capture_time_paths)
        skipped.append({ path, QString::fromLatin1(SKIP_REASON_MISSING_CAPTURE_TIME) });
    for (const QString &path : skipped_invalid_name_paths)
        skipped.append({ path, QString::fromLatin1(SKIP_REASON_INVALID_NAME) });
    // Unreadable folders and names too long for the file system.
    skipped.append(skipped_entries);
    return skipped;
}

QStringList JobRun::collect_files()
{
    const QSet<QString> &extensions = get_extensions_for_filter(settings.format_filter);
    QStringList found;
    QSet<QString> seen;
    skipped_invalid_name_paths.clear();
    skipped_entries.clear();
    planner().use_sidecar_listings({});
    const auto take = [&](const QString &path) {
        if (!seen.contains(path)) {
            seen.insert(path);
            found.append(path);
        }
    };

    for (const QString &input : settings.inputs) {
        if (stop_requested())
            return found;
        if (input.isEmpty())
            continue;
        const QFileInfo info(input);
        if (info.isFile()) {
            if (!is_hidden_name(info.fileName()) && extensions.contains(media_extension_of(input)))
                take(input);
            continue;
        }
        if (!info.isDir())
            continue;
        MediaFileScan scan = scan_media_files(input, extensions, [this] { return stop_requested(); });
        for (const QString &path : scan.files)
            take(path);
        // The folders the scan read need no second reading for their sidecars.
        planner().add_sidecar_listings(scan.sidecar_listings);
        for (const QString &path : scan.invalid_name_paths) {
            if (!skipped_invalid_name_paths.contains(path))
                skipped_invalid_name_paths.append(path);
        }
        for (const auto &[folder, reason] : scan.unreadable_folders) {
            const QString why = unreadable_folder_reason(reason);
            skipped_entries.append({ folder, why });
        }
        if (scan.cancelled)
            return found;
    }
    return found;
}

JobRun::Stage JobRun::collect_records(bool rename_mode, FileInfoList &records)
{
    const int metadata_to = rename_mode ? 70 : 85;
    const int fallback_to = rename_mode ? 85 : 95;

    // ExifTool is checked only once some file needs it: a folder of stills read natively needs no
    // ExifTool at all. Reading everything with ExifTool, its check runs beside the folder scan.
    ExifToolClient &client = exiftool_client();
    m_reader = std::make_unique<CachedMetadataReader>(client, metadata_cache());
    m_reader->set_native_stills(!settings.exiftool_only);
    if (settings.exiftool_only)
        m_reader->start_exiftool_check();
    // The folders are scanned on a thread of their own while this one opens the metadata cache
    // (whose connection belongs to this thread); the scan touches nothing else until it is done.
    planner();
    std::future<QStringList> scan = std::async(std::launch::async, [this] { return collect_files(); });
    if (m_cache)
        m_cache->usable();
    const QStringList files = scan.get();
    // A file the native reader never tries (a video, a raw file) needs ExifTool: its check runs
    // beside the cache lookups and the native reads.
    if (std::any_of(files.cbegin(), files.cend(),
            [](const QString &file) { return !native_still_reader::tries(file); }))
        m_reader->start_exiftool_check();
    if (!stop_requested())
        m_reader->look_up_ahead(files);
    // Folders the scan could not read.
    for (const SkippedFile &entry : std::as_const(skipped_entries))
        log({ LogKind::Warning, QT_TRANSLATE_NOOP("Log", "⚠️ Skipped folder (%1): %2"),
            { skip_reason_text(entry.reason), entry.path } });
    const ExifToolSessionScope exiftool_session(client);
    if (!skipped_invalid_name_paths.isEmpty())
        emit_invalid_name_report(skipped_invalid_name_paths);
    if (files.isEmpty()) {
        fail({ LogKind::Error, kNoMediaFound });
        return Stage::Failed;
    }
    if (stop_requested())
        return Stage::Cancelled;
    log({ LogKind::Progress, QT_TRANSLATE_N_NOOP("Log", "Found %n media files. Extracting metadata..."), {},
        int(files.size()) });

    const auto on_event = [this](const LogEvent &event) { log(event); };
    const auto on_progress = [this](int value) { context.progress(value); };
    const auto cancel = [this] { return stop_requested(); };
    MediaMetadataResult metadata = m_reader->get_media_metadata(
        files, settings.tz_offset_minutes, 0, metadata_to, on_event, on_progress, cancel);
    if (exiftool_missing())
        return Stage::Failed;
    if (stop_requested())
        return Stage::Cancelled;
    counts.cached = m_reader->cached_count();
    counts.read = m_reader->read_count();
    counts.native = m_reader->native_count();
    const qsizetype metadata_cached_count = counts.cached;
    const qsizetype metadata_read_count = counts.read;
    const qsizetype metadata_native_count = counts.native;
    // A cache that could not be opened answered nothing: the line says only what read the files.
    const bool cache_used = m_cache && (metadata_cached_count > 0 || m_cache->failure_reason().isEmpty());
    if (cache_used && metadata_native_count > 0)
        log({ LogKind::Progress,
            QT_TRANSLATE_NOOP("Log",
                "Metadata of %1 files came from the metadata cache, %2 were read with ExifTool, %3 natively "
                "with libexiv2."),
            { QString::number(metadata_cached_count), QString::number(metadata_read_count),
                QString::number(metadata_native_count) } });
    else if (cache_used)
        log({ LogKind::Progress,
            QT_TRANSLATE_NOOP(
                "Log", "Metadata of %1 files came from the metadata cache, %2 were read with ExifTool."),
            { QString::number(metadata_cached_count), QString::number(metadata_read_count) } });
    else if (metadata_native_count > 0)
        log({ LogKind::Progress,
            QT_TRANSLATE_NOOP("Log", "%1 stills were read natively with libexiv2, %2 with ExifTool."),
            { QString::number(metadata_native_count), QString::number(metadata_read_count) } });

    records.clear();
    records.reserve(metadata.records.size());
    // The reader gave the records their repeated texts shared already; each moves to the record
    // the run shares from here on.
    for (FileInfo &item : metadata.records)
        records.append(std::make_shared<FileInfo>(std::move(item)));
    metadata.records = QList<FileInfo>();
    QSet<QString> with_time = std::move(metadata.processed_paths);

    const auto without_time = [&] {
        QStringList missing;
        for (const QString &file : files) {
            if (!with_time.contains(file))
                missing.append(file);
        }
        return missing;
    };
    const auto fallback_message = [](qsizetype count) {
        return LogEvent { LogKind::Progress,
            QT_TRANSLATE_N_NOOP(
                "Log", "Capture time metadata is missing in %n files: starting fallback processing..."),
            {}, int(count) };
    };

    bool fallback_announced = false;
    if (double(records.size()) < 0.8 * double(files.size())) {
        const QStringList failed = without_time();
        if (!failed.isEmpty()) {
            log(fallback_message(failed.size()));
            fallback_announced = true;
            process_fallback_files(failed, records, metadata_to, fallback_to);
            if (exiftool_missing())
                return Stage::Failed;
            if (stop_requested())
                return Stage::Cancelled;
            with_time.clear();
            for (const FileInfoPtr &record : std::as_const(records))
                with_time.insert(record->path);
        }
    }

    const QStringList failed = without_time();
    if (!failed.isEmpty() && !fallback_announced)
        log(fallback_message(failed.size()));
    if (!failed.isEmpty())
        with_time.unite(process_folder_date_fallback_files(failed, records));

    // Each file's identity as its metadata was read serves the plan, which then need not ask the
    // disk again. A still read natively carries its own; the others take theirs here.
    {
        const QHash<QString, FileStamp> own = m_reader->take_own_identities();
        if (!own.isEmpty()) {
            for (const FileInfoPtr &record : std::as_const(records)) {
                if (record->device != 0 || record->inode != 0)
                    continue;
                if (const auto identity = own.constFind(record->path); identity != own.cend()) {
                    record->device = quint64(identity->device);
                    record->inode = quint64(identity->inode);
                }
            }
        }
    }

    // Every file had a time already, or the dated folders gave some theirs.
    skipped_missing_capture_time_paths = failed.isEmpty() ? QStringList() : without_time();
    // A file ExifTool failed on (out of time or memory) is listed with that reason, said already.
    if (!client.failed_files.isEmpty()) {
        QStringList missing;
        for (const QString &path : std::as_const(skipped_missing_capture_time_paths)) {
            const auto reason = client.failed_files.constFind(path);
            if (reason != client.failed_files.cend())
                skipped_entries.append({ path, *reason });
            else
                missing.append(path);
        }
        skipped_missing_capture_time_paths = missing;
    }
    if (!skipped_missing_capture_time_paths.isEmpty())
        emit_skipped_report(skipped_missing_capture_time_paths);

    if (rename_mode) {
        log({ LogKind::Progress, QT_TRANSLATE_NOOP("Log", "Valid files collected: %1"),
            { QString::number(records.size()) } });
        context.progress(85);
    }
    if (records.isEmpty()) {
        fail({ LogKind::Error, QT_TRANSLATE_NOOP("Log", "No files with valid metadata were found.") });
        return Stage::Failed;
    }

    // Capture time first, then the normalised path; the first record of each file wins.
    std::vector<std::pair<QString, FileInfoPtr>> keyed;
    keyed.reserve(records.size());
    for (const FileInfoPtr &record : std::as_const(records))
        keyed.emplace_back(naming::norm_path(record->path), record);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.second->capture_time != b.second->capture_time)
            return a.second->capture_time < b.second->capture_time;
        return a.first < b.first;
    });
    FileInfoList unique;
    unique.reserve(records.size());
    QSet<QString> kept;
    kept.reserve(qsizetype(keyed.size()));
    for (const auto &[norm, record] : keyed) {
        const qsizetype before = kept.size();
        kept.insert(record->path);
        if (kept.size() > before)
            unique.append(record);
    }
    records = unique;

    if (rename_mode) {
        log({ LogKind::Progress, QT_TRANSLATE_NOOP("Log", "Unique files after deduplication: %1"),
            { QString::number(records.size()) } });
        std::map<QString, int> per_date;
        for (const FileInfoPtr &record : std::as_const(records))
            ++per_date[capture_day_text(*record)];
        for (const auto &[date, count] : per_date)
            log({ LogKind::Progress, QT_TRANSLATE_N_NOOP("Log", "  %1: %n files"), { date }, count });
    }
    return Stage::Done;
}

void JobRun::process_fallback_files(
    const QStringList &files, FileInfoList &records, int progress_from, int progress_to)
{
    QList<FileInfo> found;
    m_reader->process_fallback_files(
        files, found, settings.tz_offset_minutes, progress_from, progress_to,
        [this](const LogEvent &event) { log(event); }, [this](int value) { context.progress(value); },
        [this] { return stop_requested(); });
    for (FileInfo &item : found)
        records.append(std::make_shared<FileInfo>(std::move(item)));
}

QSet<QString> JobRun::process_folder_date_fallback_files(const QStringList &files, FileInfoList &records)
{
    return run_folder_date_fallback(
        files, records, [this](const LogEvent &event) { log(event); }, [this] { return stop_requested(); });
}

void JobRun::emit_skipped_report(const QStringList &skipped)
{
    log({ LogKind::Progress,
        QT_TRANSLATE_N_NOOP("Log", "Skipped %n files due to missing capture time metadata:"), {},
        int(skipped.size()) });

    for (const auto &[folder, paths] : skipped_by_folder(skipped)) {
        for (const LogEvent &line :
            skipped_folder_lines(folder, paths, QT_TRANSLATE_NOOP("Log", "    file skipped: %1")))
            log(line);

        const QString name = naming::base_name(folder);
        const bool dated = name.size() >= 10 && name.at(8) == u'_'
            && std::all_of(name.begin(), name.begin() + 8, [](QChar c) { return c.isDigit(); });
        if (dated) {
            log({ LogKind::Detail,
                QT_TRANSLATE_NOOP("Log",
                    "  Tip: To rename these files using folder-date fallback, rename the folder to use "
                    "triple "
                    "underscores:") });
            log({ LogKind::Detail, QT_TRANSLATE_NOOP("Log", "    Example: %1  →  %2"),
                { name, name.left(8) + QStringLiteral("___") + name.mid(9) } });
        }
    }
}

void JobRun::emit_invalid_name_report(const QStringList &skipped)
{
    // A summary line: such a file is never touched, and the short log must still say so.
    log({ LogKind::Warning,
        QT_TRANSLATE_N_NOOP("Log", "⚠️ Skipped %n files: name is not valid UTF-8 (left untouched)"), {},
        int(skipped.size()) });
    for (const auto &[folder, paths] : skipped_by_folder(skipped)) {
        for (const LogEvent &line : skipped_folder_lines(
                 folder, paths, QT_TRANSLATE_NOOP("Log", "    file skipped (name is not valid UTF-8): %1")))
            log(line);
    }
}
