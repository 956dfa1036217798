#include "metadata/cached_metadata_reader.h"

#include "metadata/native_still_reader.h"
#include "naming/rules.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSet>

namespace {

// Raise when the passes ask ExifTool differently (options, character sets) in a way the tag lists
// below do not show, so that no entry read the old way answers.
constexpr int kReaderRevision = 1;

bool is_source_file_column(const QString &name)
{
    return name == QLatin1String("SourceFile") || name == QStringLiteral("\uFEFFSourceFile")
        || name == QLatin1String("Source File");
}

// Rows as read, without the path they name (a rename would make that stale). The rows of one
// ExifTool batch share one header, and so do the rows kept from them: a copy of the column names
// for every file would cost more memory than its values.
class RowKeeper
{
public:
    CachedRow keep(const CsvRow &row)
    {
        if (row.values.size() < row.names.size())
            return kept_one_by_one(row);
        if (row.names != m_header) {
            m_header = row.names;
            m_names.clear();
            m_columns.clear();
            for (qsizetype i = 0; i < row.names.size(); ++i) {
                if (is_source_file_column(row.names.at(i)))
                    continue;
                m_names.append(row.names.at(i));
                m_columns.append(i);
            }
        }
        CachedRow kept;
        kept.names = m_names;
        kept.values.reserve(m_columns.size());
        for (const qsizetype column : std::as_const(m_columns))
            kept.values.append(row.values.at(column));
        return kept;
    }

    static CachedRow kept_one_by_one(const CsvRow &row)
    {
        CachedRow kept;
        const qsizetype count = std::min(row.names.size(), row.values.size());
        for (qsizetype i = 0; i < count; ++i) {
            if (is_source_file_column(row.names.at(i)))
                continue;
            kept.names.append(row.names.at(i));
            kept.values.append(row.values.at(i));
        }
        return kept;
    }

private:
    QStringList m_header;
    QStringList m_names;
    QList<qsizetype> m_columns;
};

// Entries go to the cache in batches as ExifTool's rows come, so a large library never holds
// every row at once.
constexpr qsizetype kStoreBatch = 1000;

CsvRow csv_row(const CachedRow &row)
{
    return CsvRow { row.names, row.values };
}

// A still read natively as the cache keeps it: the row ExifTool's main pass would give, which reads
// back (ExifToolClient::row_facts) into the same values.
CachedRow native_row(const MetadataFacts &facts)
{
    CachedRow row;
    const auto add = [&row](const QString &name, const QString &value) {
        if (value.isEmpty())
            return;
        row.names.append(name);
        row.values.append(value);
    };
    add(QStringLiteral("DateTimeOriginal"),
        facts.capture_time.to_string(QStringLiteral("yyyy-MM-dd_HH.mm.ss")));
    add(QStringLiteral("Keywords"), facts.keywords);
    add(QStringLiteral("ImageDescription"), facts.image_description);
    add(QStringLiteral("UserComment"), facts.user_comment);
    if (facts.width)
        add(QStringLiteral("ImageWidth"), QString::number(*facts.width));
    if (facts.height)
        add(QStringLiteral("ImageHeight"), QString::number(*facts.height));
    add(QStringLiteral("Make"), facts.make);
    add(QStringLiteral("Model"), facts.model);
    add(QStringLiteral("SerialNumber"), facts.serial);
    return row;
}

} // namespace

CachedMetadataReader::CachedMetadataReader(ExifToolClient &client, MetadataCache *cache)
    : m_client(client)
    , m_cache(cache)
    , m_reader(client.exiftool_version.trimmed().isEmpty() ? QString() : reader_key(client.exiftool_version))
{
}

CachedMetadataReader::~CachedMetadataReader()
{
    // The check's thread uses the client: it ends before the reader does.
    if (m_check.valid())
        m_check.wait();
}

void CachedMetadataReader::set_exiftool_version(const QString &version)
{
    if (m_check.valid())
        m_check.get(); // a check of our own gives way to the version given
    m_reader = version.trimmed().isEmpty() ? QString() : reader_key(version);
    m_exiftool_missing = m_reader.isEmpty();
    m_check_started = true;
}

void CachedMetadataReader::start_exiftool_check()
{
    if (m_check_started)
        return;
    m_check_started = true;
    ExifToolClient *client = &m_client;
    m_check = std::async(std::launch::async, [client] { return client->check_available(); });
}

bool CachedMetadataReader::ensure_exiftool(const ExifToolEventCallback &on_event)
{
    start_exiftool_check();
    if (m_check.valid()) {
        const bool found = m_check.get();
        // Why a program called exiftool was not run: shown with the verbose log.
        if (on_event) {
            for (const ExifToolClient::RefusedCandidate &refused : std::as_const(m_client.refused_candidates))
                on_event({ LogKind::Detail, QT_TRANSLATE_NOOP("Log", "ExifTool candidate refused: %1 (%2)"),
                    { QDir::toNativeSeparators(refused.path), refused.reason } });
        }
        m_reader = found && !m_client.exiftool_version.trimmed().isEmpty()
            ? reader_key(m_client.exiftool_version)
            : QString();
        m_exiftool_missing = !found;
    }
    return !m_exiftool_missing;
}

void CachedMetadataReader::look_up_ahead(const QStringList &files)
{
    if (!m_cache || !m_cache->usable())
        return;
    m_ahead_hits = look_up(files);
    m_ahead_files = files;
}

QHash<QString, CachedMetadata> CachedMetadataReader::look_up(const QStringList &files)
{
    m_identities.clear();
    m_not_own.clear();
    const QSet<QString> stored = m_cache->stored_paths(files);
    if (stored.isEmpty())
        return {};
    QStringList held;
    held.reserve(stored.size());
    for (const QString &file : files) {
        if (stored.contains(file))
            held.append(file);
    }
    return m_cache->find_any(take_identities(held));
}

QList<std::pair<QString, FileStamp>> CachedMetadataReader::take_identities(const QStringList &files)
{
    // Each identity is taken before the file is read: a change made meanwhile shows as a
    // different identity next time, never as a stale entry.
    QStringList unstamped;
    unstamped.reserve(files.size());
    for (const QString &file : files) {
        if (!m_identities.contains(file))
            unstamped.append(file);
    }
    const QList<OwnStamp> stamps = file_stamps(unstamped);
    QList<std::pair<QString, FileStamp>> keyed;
    keyed.reserve(unstamped.size());
    for (qsizetype i = 0; i < unstamped.size(); ++i) {
        const QString &file = unstamped.at(i);
        if (const std::optional<FileStamp> &identity = stamps.at(i).stamp) {
            m_identities.insert(file, *identity);
            keyed.append({ file, *identity });
            if (!stamps.at(i).own)
                m_not_own.insert(file);
        }
    }
    return keyed;
}

QHash<QString, FileStamp> CachedMetadataReader::take_own_identities()
{
    QHash<QString, FileStamp> own = std::exchange(m_identities, {});
    for (const QString &file : std::as_const(m_not_own))
        own.remove(file);
    m_not_own = {};
    return own;
}

QString CachedMetadataReader::reader_key(const QString &exiftool_version)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QStringList &list :
        { EXIFTOOL_METADATA_TAGS, EXIFTOOL_FALLBACK_TAGS, QStringList { EXIFTOOL_DATE_FORMAT } })
        hash.addData(list.join(u'\n').toUtf8() + '\0');
    return QStringLiteral("exiftool %1; tags %2.%3")
        .arg(exiftool_version.trimmed())
        .arg(kReaderRevision)
        .arg(QString::fromLatin1(hash.result().toHex().left(16)));
}

bool CachedMetadataReader::cache_usable() const
{
    return m_cache && m_cache->usable();
}

QStringList CachedMetadataReader::read_natively(const QStringList &files, int tz_offset_minutes,
    MediaMetadataResult &result, const ExifToolEventCallback &on_event, const ExifToolCancelCallback &cancel)
{
    // A date it cannot use is told by ExifTool's reading of the file, which follows.
    Q_UNUSED(on_event);
    const QString reader = native_still_reader::reader_key();
    const bool store = cache_usable();
    QList<MetadataCacheEntry> entries;
    QStringList deferred;
    // Read a slice at a time, so that a large library never holds every file's row at once.
    constexpr qsizetype kSlice = 2048;
    QList<NativeStillRead> reads;
    QList<OwnStamp> stamps;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (i % kSlice == 0) {
            if (cancel && cancel())
                break;
            const QStringList slice = files.mid(i, kSlice);
            // A file not stamped yet (for the cache's lookup) is stamped by the thread that reads
            // it, right before: the stamp keys its entry and serves the plan.
            stamps = QList<OwnStamp>(slice.size());
            OwnStamp *taken = stamps.data();
            reads = native_still_reader::read_files(slice, cancel, 0, [&slice, taken, this](qsizetype index) {
                if (!m_identities.contains(slice.at(index)))
                    taken[index].stamp = file_stamp(slice.at(index), &taken[index].own);
            });
        }
        const QString &file = files.at(i);
        const NativeStillRead &read = reads.at(i % kSlice);
        OwnStamp identity = stamps.at(i % kSlice);
        if (!identity.stamp) {
            if (const auto known = m_identities.constFind(file); known != m_identities.constEnd())
                identity = { *known, !m_not_own.contains(file) };
        }
        // A still whose capture time the offset moves out of the years a name can hold goes to
        // ExifTool too, whose reading says so.
        std::optional<FileInfo> record;
        if (read.facts) {
            if (const std::optional<LocalDateTime> shifted
                = shifted_capture_time(read.facts->capture_time, tz_offset_minutes)) {
                record = record_from_facts(file, *read.facts);
                record->capture_time = *shifted;
            }
        }
        if (!record) {
            // Its identity stays the one taken before this read.
            if (identity.stamp) {
                m_identities.insert(file, *identity.stamp);
                if (!identity.own)
                    m_not_own.insert(file);
            }
            deferred.append(file);
            continue;
        }
        ++m_native_count;
        // The record carries its file's identity: a million stills need no table of them.
        if (identity.stamp && identity.own) {
            record->device = quint64(identity.stamp->device);
            record->inode = quint64(identity.stamp->inode);
        }
        m_shared.share(*record);
        result.processed_paths.insert(record->path);
        result.records.append(std::move(*record));
        if (store && identity.stamp) {
            entries.append({ file, *identity.stamp, CachedMetadata { native_row(*read.facts), {}, {} } });
            if (entries.size() >= kStoreBatch) {
                m_cache->store_later(std::exchange(entries, {}), reader, false);
            }
        }
    }
    if (store && !(cancel && cancel()))
        m_cache->store_later(std::exchange(entries, {}), reader, false);
    return deferred;
}

MediaMetadataResult CachedMetadataReader::get_media_metadata(const QStringList &files, int tz_offset_minutes,
    int progress_from, int progress_to, const ExifToolEventCallback &on_event,
    const ExifToolProgressCallback &on_progress, const ExifToolCancelCallback &cancel)
{
    // The answers looked up ahead hold when they were for these files.
    QHash<QString, CachedMetadata> hits;
    if (cache_usable()) {
        if (m_ahead_files == files && !files.isEmpty()) {
            hits = std::exchange(m_ahead_hits, {});
        } else {
            hits = look_up(files);
        }
    }
    // Assigned, not cleared: clearing a list that shares the caller's would copy its size.
    m_ahead_files = QStringList();
    m_ahead_hits = QHash<QString, CachedMetadata>();

    MediaMetadataResult result;
    // One record per file at most: reserved once rather than grown (a copy of every record).
    result.records.reserve(files.size());
    result.processed_paths.reserve(files.size());
    const QString native_reader = m_native ? native_still_reader::reader_key() : QString();
    const auto answer = [&](const QString &file, const CachedMetadata &entry) {
        // Only a fallback row is wanted again (by the fallback pass); the main row goes once used.
        if (entry.fallback)
            m_fallbacks.insert(file, *entry.fallback);
        ++m_cached_count;
        if (std::optional<FileInfo> record = m_client.process_metadata_row(
                file, csv_row(entry.main), tz_offset_minutes, m_client.date_warning_once(file, on_event))) {
            m_shared.share(*record);
            result.processed_paths.insert(record->path);
            result.records.append(std::move(*record));
        }
    };

    QStringList exiftool_files;
    QStringList native_files;
    QList<std::pair<QString, CachedMetadata>> exiftool_hits;
    for (const QString &file : files) {
        auto hit = hits.find(file);
        // An entry read natively by another libexiv2 (or while native reading is off) is a miss.
        const bool native_entry = hit != hits.end() && native_still_reader::is_native_key(hit->reader);
        if (hit != hits.end() && !native_entry) {
            exiftool_hits.append({ file, std::move(*hit) });
        } else if (native_entry && hit->reader == native_reader) {
            answer(file, *hit);
        } else if (m_native && native_still_reader::tries(file)) {
            native_files.append(file);
        } else {
            exiftool_files.append(file);
        }
    }
    // ExifTool's check runs beside the native reads as soon as some file is known to need it.
    if (!exiftool_files.isEmpty() || !exiftool_hits.isEmpty())
        start_exiftool_check();
    if (!native_files.isEmpty()) {
        exiftool_files += read_natively(native_files, tz_offset_minutes, result, on_event, cancel);
        if (cancel && cancel())
            return {};
    }
    const qsizetype answered = files.size() - exiftool_files.size() - exiftool_hits.size();
    const int width = std::max(0, progress_to - progress_from);
    const int exiftool_from
        = files.isEmpty() ? progress_to : progress_from + int(qint64(answered) * width / files.size());
    if (exiftool_files.isEmpty() && exiftool_hits.isEmpty()) {
        if (on_progress)
            on_progress(progress_to);
        return result;
    }
    if (on_progress && answered > 0)
        on_progress(exiftool_from);

    if (!ensure_exiftool(on_event))
        return {};
    for (auto &[file, entry] : exiftool_hits) {
        if (!m_reader.isEmpty() && entry.reader == m_reader)
            answer(file, entry);
        else
            exiftool_files.append(file);
    }
    exiftool_hits.clear();
    if (exiftool_files.isEmpty()) {
        if (on_progress)
            on_progress(progress_to);
        return result;
    }

    const bool store = cache_usable() && !m_reader.isEmpty();
    if (store)
        take_identities(exiftool_files);
    QHash<QString, QString> miss_by_norm;
    for (const QString &file : std::as_const(exiftool_files))
        miss_by_norm.insert(naming::norm_path(file), file);
    // Only files ExifTool gave a row for are kept: a file it could not read is asked again next time.
    RowKeeper keeper;
    QList<MetadataCacheEntry> entries;
    if (store) {
        m_client.on_row = [&](const QString &path, const CsvRow &row) {
            const auto file = miss_by_norm.constFind(naming::norm_path(path));
            if (file == miss_by_norm.constEnd())
                return;
            const auto identity = m_identities.constFind(*file);
            if (identity == m_identities.constEnd())
                return;
            entries.append({ *file, *identity, CachedMetadata { keeper.keep(row), std::nullopt, {} } });
            if (entries.size() >= kStoreBatch) {
                m_cache->store_later(std::exchange(entries, {}), m_reader);
            }
        };
    }
    MediaMetadataResult read = m_client.get_media_metadata(
        exiftool_files, tz_offset_minutes, exiftool_from, progress_to, on_event, on_progress, cancel);
    m_client.on_row = {};
    m_read_count += exiftool_files.size();
    if (cancel && cancel())
        return {};
    if (store)
        m_cache->store_later(std::exchange(entries, {}), m_reader);

    for (FileInfo &record : read.records)
        m_shared.share(record);
    result.records += read.records;
    result.processed_paths.unite(read.processed_paths);
    return result;
}

void CachedMetadataReader::process_fallback_files(const QStringList &files, QList<FileInfo> &records,
    int tz_offset_minutes, int progress_from, int progress_to, const ExifToolEventCallback &on_event,
    const ExifToolProgressCallback &on_progress, const ExifToolCancelCallback &cancel)
{
    if (!cache_usable()) {
        if (!files.isEmpty() && !ensure_exiftool(on_event))
            return;
        m_client.process_fallback_files(
            files, records, tz_offset_minutes, progress_from, progress_to, on_event, on_progress, cancel);
        return;
    }

    QSet<QString> recorded;
    for (const FileInfo &record : std::as_const(records))
        recorded.insert(naming::norm_path(record.path));
    QStringList unread;
    for (const QString &file : files) {
        const auto fallback = m_fallbacks.constFind(file);
        if (fallback == m_fallbacks.constEnd()) {
            unread.append(file);
            continue;
        }
        const QString key = naming::norm_path(file);
        if (recorded.contains(key))
            continue;
        if (std::optional<FileInfo> record = ExifToolClient::fallback_record(
                file, csv_row(*fallback), tz_offset_minutes, m_client.date_warning_once(file, on_event))) {
            records.append(std::move(*record));
            recorded.insert(key);
        }
    }
    if (unread.isEmpty()) {
        if (on_progress)
            on_progress(progress_to);
        return;
    }

    if (!ensure_exiftool(on_event))
        return;
    // The fallback's row joins the entry the main pass left for the same file, if it is still there.
    RowKeeper keeper;
    QList<MetadataCacheEntry> entries;
    m_client.on_row = [&](const QString &path, const CsvRow &row) {
        const auto identity = m_identities.constFind(path);
        if (identity != m_identities.constEnd())
            entries.append({ path, *identity, CachedMetadata { {}, keeper.keep(row), {} } });
    };
    m_client.process_fallback_files(
        unread, records, tz_offset_minutes, progress_from, progress_to, on_event, on_progress, cancel);
    m_client.on_row = {};
    if (cancel && cancel())
        return;
    m_cache->add_fallbacks(entries, m_reader);
}
