#include "cache/metadata_cache.h"

#include <QAtomicInteger>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <sqlite3.h>

namespace {

constexpr int kBusyTimeoutMs = 3000;
// SQLite's primary result codes that mean the file is no database, or a damaged one.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr quint8 kRowFormat = 1;

QAtomicInteger<int> g_connection_number;

qint64 today()
{
    return QDateTime::currentSecsSinceEpoch() / 86400;
}

QByteArray encode_row(const CachedRow &row)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_0);
    stream << kRowFormat << row.names << row.values;
    return bytes;
}

std::optional<CachedRow> decode_row(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_6_0);
    quint8 format = 0;
    CachedRow row;
    stream >> format >> row.names >> row.values;
    if (stream.status() != QDataStream::Ok || format != kRowFormat || !stream.atEnd())
        return std::nullopt;
    return row;
}

// The journal stays as it is when the connection closes, as after any stop: SQLite reads it on the
// next opening. Copying it into the file at every close would cost each run two waits for the disk;
// it is copied instead once it has grown (SQLite's automatic checkpoint, every thousand pages).
void keep_journal_on_close(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    if (sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData()))
        sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

int native_code(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : -1;
}

} // namespace

QString MetadataCache::default_path()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir(base.isEmpty() ? QDir::tempPath() : base)
        .filePath(QStringLiteral("vellamorine/metadata.sqlite"));
}

MetadataCache::MetadataCache(const QString &path, LogCallback log)
    : m_path(path)
    , m_log(std::move(log))
    , m_connection(
          QStringLiteral("vellamorine_metadata_cache_%1").arg(g_connection_number.fetchAndAddRelaxed(1)))
{
}

MetadataCache::~MetadataCache()
{
    close();
}

bool MetadataCache::usable()
{
    if (m_failed)
        return false;
    return m_opened || open();
}

void MetadataCache::close()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_opened = false;
    if (m_set_aside_pending) {
        m_set_aside_pending = false;
        set_aside();
    }
}

bool MetadataCache::open()
{
    QString error;
    bool corrupt = false;
    if (!open_connection(&error, &corrupt) && corrupt) {
        // A damaged file is set aside and the cache starts again empty.
        close();
        if (set_aside()) {
            if (m_log)
                m_log({ LogKind::Warning,
                    QT_TRANSLATE_NOOP(
                        "Log", "⚠️ Metadata cache was damaged: set aside and started again (%1)"),
                    { error } });
            corrupt = false;
            error.clear();
            open_connection(&error, &corrupt);
        }
    }
    if (!error.isEmpty()) {
        close();
        m_failed = true;
        m_failure_reason = error;
        if (m_log)
            m_log({ LogKind::Warning,
                QT_TRANSLATE_NOOP(
                    "Log", "⚠️ Metadata cache not used (%1): reading every file with ExifTool"),
                { error } });
        return false;
    }
    m_opened = true;
    prune();
    return !m_failed;
}

bool MetadataCache::open_connection(QString *error, bool *corrupt)
{
    *corrupt = false;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        *error = QStringLiteral("the SQLite driver of Qt SQL is not installed");
        return false;
    }
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        *error = QStringLiteral("cannot create the folder %1").arg(QFileInfo(m_path).absolutePath());
        return false;
    }
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
        ? QSqlDatabase::database(m_connection, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    const QFileInfo file(m_path);
    const bool new_file = !file.exists() || file.size() == 0;
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    keep_journal_on_close(db);
    QSqlQuery query(db);
    const auto run = [&](const char *statement) {
        if (query.exec(QString::fromLatin1(statement)))
            return true;
        const int code = native_code(query.lastError());
        *corrupt = code == kSqliteCorrupt || code == kSqliteNotADatabase;
        *error = query.lastError().text();
        return false;
    };
    // A write-ahead journal synced only at its checkpoints (synchronous=NORMAL): a commit waits for
    // no disk, and a crash of the machine may lose the last commits but never damages the file or
    // leaves a row half written; a cache may lose rows. A file made just now holds nothing to lose:
    // it is laid out without waiting for the disk at all.
    for (const char *statement :
        { new_file ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL", "PRAGMA journal_mode=WAL",
            "CREATE TABLE IF NOT EXISTS info (key TEXT PRIMARY KEY NOT NULL, value TEXT)" }) {
        if (!run(statement))
            return false;
    }
    int code = 0;
    if (!settle_schema(error, &code)) {
        *corrupt = code == kSqliteCorrupt || code == kSqliteNotADatabase;
        return false;
    }
    return run("CREATE TABLE IF NOT EXISTS files (path TEXT PRIMARY KEY NOT NULL, device INTEGER NOT NULL, "
               "inode INTEGER NOT NULL, size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, "
               "ctime_ns INTEGER NOT NULL, reader TEXT NOT NULL, main BLOB NOT NULL, fallback BLOB, "
               "seen_day INTEGER NOT NULL) WITHOUT ROWID")
        && run("PRAGMA synchronous=NORMAL");
}

bool MetadataCache::settle_schema(QString *error, int *code)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    const auto failed = [&] {
        *error = query.lastError().text();
        *code = native_code(query.lastError());
        query.exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    if (!query.exec(QStringLiteral("SELECT value FROM info WHERE key = 'schema_version'")))
        return failed();
    const QString wanted = QString::number(kSchemaVersion);
    if (query.next() && query.value(0).toString() == wanted)
        return true;
    query.finish();
    // A file of another layout (or of the first one, which noted none) starts again empty: its
    // entries may lack what this layout relies on, such as the reader of every entry.
    for (const char *statement : { "BEGIN IMMEDIATE", "DROP TABLE IF EXISTS files", "DELETE FROM info" }) {
        if (!query.exec(QString::fromLatin1(statement)))
            return failed();
    }
    query.prepare(QStringLiteral("INSERT INTO info (key, value) VALUES ('schema_version', ?)"));
    query.addBindValue(wanted);
    if (!query.exec() || !query.exec(QStringLiteral("COMMIT")))
        return failed();
    return true;
}

bool MetadataCache::set_aside()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    bool moved = true;
    for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") }) {
        const QString file = m_path + suffix;
        if (!QFile::exists(file))
            continue;
        // Never over an earlier damaged copy: a taken name gets a number.
        QString target = QStringLiteral("%1.damaged-%2%3").arg(m_path, stamp, suffix);
        for (int n = 1; QFile::exists(target) && n < 100; ++n)
            target = QStringLiteral("%1.damaged-%2-%3%4").arg(m_path, stamp).arg(n).arg(suffix);
        if (!QFile::rename(file, target))
            moved = QFile::remove(file) && moved;
    }
    return moved;
}

bool MetadataCache::fail(const QString &what, const QString &error, int code)
{
    if (m_failed)
        return false;
    m_failed = true;
    QString reason = error;
    if (code == kSqliteBusy || code == kSqliteLocked)
        reason = QStringLiteral("locked by another program for too long");
    // A damaged file is set aside once the connection is closed, and the next run starts it again.
    if (code == kSqliteCorrupt || code == kSqliteNotADatabase) {
        m_set_aside_pending = true;
        reason = QStringLiteral("the file is damaged and is set aside");
    }
    m_failure_reason = QStringLiteral("%1 failed: %2").arg(what, reason);
    if (m_log)
        m_log({ LogKind::Warning,
            QT_TRANSLATE_NOOP(
                "Log", "⚠️ Metadata cache not used (%1 failed: %2): reading the rest with ExifTool"),
            { what, reason } });
    return false;
}

bool MetadataCache::begin_write()
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Taking the write lock at the start avoids a deadlock between two readers that both want to write.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(QStringLiteral("writing"), query.lastError().text(), native_code(query.lastError()));
    return true;
}

bool MetadataCache::commit()
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("COMMIT"))) {
        const QSqlError error = query.lastError();
        rollback();
        return fail(QStringLiteral("writing"), error.text(), native_code(error));
    }
    return true;
}

void MetadataCache::rollback()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.exec(QStringLiteral("ROLLBACK"));
}

void MetadataCache::prune()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    const qint64 day = today();
    if (!query.exec(QStringLiteral("SELECT value FROM info WHERE key = 'pruned_day'"))) {
        fail(QStringLiteral("reading"), query.lastError().text(), native_code(query.lastError()));
        return;
    }
    if (query.next() && query.value(0).toLongLong() == day)
        return;
    query.finish();
    if (!begin_write())
        return;
    QSqlQuery drop(db);
    drop.prepare(QStringLiteral("DELETE FROM files WHERE seen_day < ?"));
    drop.addBindValue(day - kKeepDays);
    QSqlQuery mark(db);
    mark.prepare(QStringLiteral("INSERT OR REPLACE INTO info (key, value) VALUES ('pruned_day', ?)"));
    mark.addBindValue(QString::number(day));
    for (QSqlQuery *step : { &drop, &mark }) {
        if (!step->exec()) {
            const QSqlError error = step->lastError();
            rollback();
            fail(QStringLiteral("pruning"), error.text(), native_code(error));
            return;
        }
    }
    commit();
}

QHash<QString, CachedMetadata> MetadataCache::find(
    const QList<std::pair<QString, FileStamp>> &files, const QString &reader)
{
    return look_up(files, reader);
}

QHash<QString, CachedMetadata> MetadataCache::find_any(const QList<std::pair<QString, FileStamp>> &files)
{
    return look_up(files, std::nullopt);
}

namespace {

// A folder with at least this many files asked for is read with one range query instead of one
// query per file.
constexpr qsizetype kFolderQueryFrom = 16;

const QString kEntryColumns
    = QStringLiteral("path, device, inode, size, mtime_ns, ctime_ns, reader, main, fallback, seen_day");

} // namespace

bool MetadataCache::read_stored(const QStringList &paths, const QString &columns,
    const std::function<void(const QString &path, const QSqlQuery &row)> &take)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // The paths asked for, by folder (the path up to and with its last slash).
    QHash<QString, QSet<QString>> by_folder;
    for (const QString &path : paths)
        by_folder[path.left(path.lastIndexOf(u'/') + 1)].insert(path);

    QSqlQuery point(db);
    point.setForwardOnly(true);
    QSqlQuery range(db);
    range.setForwardOnly(true);
    // The entries directly inside one folder: paths between "folder/" and "folder0" ('0' follows
    // '/'), without a further slash after the folder.
    if (!point.exec(QStringLiteral("BEGIN"))
        || !point.prepare(QStringLiteral("SELECT %1 FROM files WHERE path = ?").arg(columns))
        || !range.prepare(QStringLiteral("SELECT %1 FROM files WHERE path > ? AND path < ? AND "
                                         "instr(substr(path, ?), '/') = 0")
                              .arg(columns))) {
        const QSqlError error = point.lastError().isValid() ? point.lastError() : range.lastError();
        rollback();
        return fail(QStringLiteral("reading"), error.text(), native_code(error));
    }
    const auto take_rows = [&take](QSqlQuery &query, const QSet<QString> &wanted) {
        while (query.next()) {
            const QString path = query.value(0).toString();
            if (wanted.contains(path))
                take(path, query);
        }
    };
    for (auto folder = by_folder.constBegin(); folder != by_folder.constEnd(); ++folder) {
        const QString &prefix = folder.key();
        if (prefix.endsWith(u'/') && folder->size() >= kFolderQueryFrom) {
            range.bindValue(0, prefix);
            range.bindValue(1, prefix.left(prefix.size() - 1) + u'0');
            // SQLite counts characters, not UTF-16 units.
            range.bindValue(2, qsizetype(prefix.toUcs4().size()) + 1);
            if (!range.exec()) {
                const QSqlError error = range.lastError();
                rollback();
                return fail(QStringLiteral("reading"), error.text(), native_code(error));
            }
            take_rows(range, *folder);
            range.finish();
            continue;
        }
        for (const QString &path : *folder) {
            point.bindValue(0, path);
            if (!point.exec()) {
                const QSqlError error = point.lastError();
                point.finish();
                rollback();
                return fail(QStringLiteral("reading"), error.text(), native_code(error));
            }
            take_rows(point, *folder);
            point.finish();
        }
    }
    point.exec(QStringLiteral("COMMIT"));
    return true;
}

QHash<QString, CachedMetadata> MetadataCache::look_up(
    const QList<std::pair<QString, FileStamp>> &files, const std::optional<QString> &reader)
{
    QHash<QString, CachedMetadata> found;
    if (files.isEmpty() || !usable())
        return found;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const qint64 day = today();
    QStringList seen_before_today;

    QHash<QString, FileStamp> identities;
    identities.reserve(files.size());
    QStringList paths;
    paths.reserve(files.size());
    for (const auto &[path, identity] : files) {
        identities.insert(path, identity);
        paths.append(path);
    }
    const bool read = read_stored(paths, kEntryColumns, [&](const QString &path, const QSqlQuery &query) {
        const FileStamp stored { query.value(1).toLongLong(), query.value(2).toLongLong(),
            query.value(3).toLongLong(), query.value(4).toLongLong(), query.value(5).toLongLong() };
        const QString entry_reader = query.value(6).toString();
        if (stored != identities.value(path) || (reader && entry_reader != *reader))
            return;
        const std::optional<CachedRow> main = decode_row(query.value(7).toByteArray());
        // A row that cannot be read back counts as a miss; the store that follows replaces it.
        if (!main)
            return;
        CachedMetadata metadata { *main, std::nullopt, entry_reader };
        if (!query.value(8).isNull()) {
            metadata.fallback = decode_row(query.value(8).toByteArray());
            if (!metadata.fallback)
                return;
        }
        if (query.value(9).toLongLong() != day)
            seen_before_today.append(path);
        found.insert(path, std::move(metadata));
    });
    if (!read)
        return {};
    // Noting the day of use costs a write only on the first run of each day.
    if (!seen_before_today.isEmpty() && begin_write()) {
        QSqlQuery mark(db);
        mark.prepare(QStringLiteral("UPDATE files SET seen_day = ? WHERE path = ?"));
        for (const QString &path : std::as_const(seen_before_today)) {
            mark.bindValue(0, day);
            mark.bindValue(1, path);
            if (!mark.exec()) {
                const QSqlError error = mark.lastError();
                rollback();
                fail(QStringLiteral("writing"), error.text(), native_code(error));
                return found;
            }
        }
        commit();
    }
    return found;
}

namespace {

// An entry's key (path, identity, reader) into seven placeholders from `first` on, in the order of
// the table's columns.
void bind_key(QSqlQuery &query, int first, const MetadataCacheEntry &entry, const QString &reader)
{
    const FileStamp &id = entry.identity;
    query.bindValue(first, entry.path);
    query.bindValue(first + 1, id.device);
    query.bindValue(first + 2, id.inode);
    query.bindValue(first + 3, id.size);
    query.bindValue(first + 4, id.mtime_ns);
    query.bindValue(first + 5, id.ctime_ns);
    query.bindValue(first + 6, reader);
}

} // namespace

bool MetadataCache::exec_write(QSqlQuery &query)
{
    if (query.exec())
        return true;
    const QSqlError error = query.lastError();
    rollback();
    return fail(QStringLiteral("writing"), error.text(), native_code(error));
}

bool MetadataCache::store(
    const QList<MetadataCacheEntry> &entries, const QString &reader, bool note_last_reader)
{
    if (entries.isEmpty())
        return true;
    if (!usable() || !begin_write())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(
        QStringLiteral("INSERT OR REPLACE INTO files (path, device, inode, size, mtime_ns, ctime_ns, "
                       "reader, main, fallback, seen_day) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const qint64 day = today();
    for (const MetadataCacheEntry &entry : entries) {
        bind_key(query, 0, entry, reader);
        query.bindValue(7, encode_row(entry.metadata.main));
        query.bindValue(8,
            entry.metadata.fallback ? QVariant(encode_row(*entry.metadata.fallback))
                                    : QVariant(QMetaType::fromType<QByteArray>()));
        query.bindValue(9, day);
        if (!exec_write(query))
            return false;
    }
    if (!note_last_reader)
        return commit();
    QSqlQuery last(QSqlDatabase::database(m_connection, false));
    last.prepare(QStringLiteral("INSERT OR REPLACE INTO info (key, value) VALUES ('last_reader', ?)"));
    last.addBindValue(reader);
    if (!exec_write(last))
        return false;
    return commit();
}

bool MetadataCache::add_fallbacks(const QList<MetadataCacheEntry> &entries, const QString &reader)
{
    if (entries.isEmpty())
        return true;
    if (!usable() || !begin_write())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("UPDATE files SET fallback = ? WHERE path = ? AND device = ? AND inode = ? "
                                 "AND size = ? AND mtime_ns = ? AND ctime_ns = ? AND reader = ?"));
    for (const MetadataCacheEntry &entry : entries) {
        if (!entry.metadata.fallback)
            continue;
        query.bindValue(0, encode_row(*entry.metadata.fallback));
        bind_key(query, 1, entry, reader);
        if (!exec_write(query))
            return false;
    }
    return commit();
}

QString MetadataCache::last_reader()
{
    if (!usable())
        return {};
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT value FROM info WHERE key = 'last_reader'"))) {
        fail(QStringLiteral("reading"), query.lastError().text(), native_code(query.lastError()));
        return {};
    }
    return query.next() ? query.value(0).toString() : QString();
}

void MetadataCache::hold_entries(const QStringList &paths)
{
    m_held.clear();
    if (paths.isEmpty() || !usable())
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // The stored stamps first (one query per folder), then each file's stamp now.
    QHash<QString, FileStamp> stored;
    const bool read = read_stored(paths, QStringLiteral("path, device, inode, size, mtime_ns, ctime_ns"),
        [&stored](const QString &path, const QSqlQuery &query) {
            stored.insert(path,
                FileStamp { query.value(1).toLongLong(), query.value(2).toLongLong(),
                    query.value(3).toLongLong(), query.value(4).toLongLong(), query.value(5).toLongLong() });
        });
    if (!read)
        return;
    QStringList stale;
    for (const QString &path : paths) {
        const auto entry = stored.constFind(path);
        if (entry == stored.constEnd())
            continue;
        if (file_stamp(path) == std::optional<FileStamp>(*entry))
            m_held.insert(path, *entry);
        else
            stale.append(path);
    }
    if (stale.isEmpty() || !begin_write())
        return;
    QSqlQuery drop(db);
    drop.prepare(QStringLiteral("DELETE FROM files WHERE path = ?"));
    for (const QString &path : std::as_const(stale)) {
        drop.bindValue(0, path);
        if (!drop.exec()) {
            const QSqlError error = drop.lastError();
            rollback();
            fail(QStringLiteral("writing"), error.text(), native_code(error));
            m_held.clear();
            return;
        }
    }
    commit();
}

bool MetadataCache::move_entries(const QList<StampedRename> &renames)
{
    // path -> the stamp its entry holds, for the entries this walk met or that were held
    QHash<QString, FileStamp> known = std::exchange(m_held, {});
    if (renames.isEmpty())
        return true;
    if (!usable() || !begin_write())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery read(db);
    read.setForwardOnly(true);
    read.prepare(QStringLiteral("SELECT device, inode, size, mtime_ns, ctime_ns FROM files WHERE path = ?"));
    QSqlQuery drop(db);
    drop.prepare(QStringLiteral("DELETE FROM files WHERE path = ?"));
    QSqlQuery move(db);
    move.prepare(QStringLiteral("UPDATE files SET path = ?, ctime_ns = ? WHERE path = ?"));
    const auto failed = [this](QSqlQuery &query) {
        const QSqlError error = query.lastError();
        rollback();
        return fail(QStringLiteral("moving entries"), error.text(), native_code(error));
    };
    const auto drop_at = [&drop](const QString &path) {
        drop.bindValue(0, path);
        return drop.exec();
    };
    QSet<QString> looked_up;
    // The stamp the entry at `path` holds, or nothing when there is none.
    const auto entry_stamp = [&](const QString &path, bool *ok) -> std::optional<FileStamp> {
        *ok = true;
        const auto found = known.constFind(path);
        if (found != known.constEnd())
            return *found;
        if (looked_up.contains(path))
            return std::nullopt;
        looked_up.insert(path);
        read.bindValue(0, path);
        if (!read.exec()) {
            *ok = false;
            return std::nullopt;
        }
        if (!read.next())
            return std::nullopt;
        const FileStamp stored { read.value(0).toLongLong(), read.value(1).toLongLong(),
            read.value(2).toLongLong(), read.value(3).toLongLong(), read.value(4).toLongLong() };
        read.finish();
        return stored;
    };

    // Steps in their order, so a file parked under a temporary name and moved on follows along.
    for (const StampedRename &rename : renames) {
        if (rename.from == rename.to)
            continue;
        // The name was free on disk: an entry there belonged to a file that is gone.
        if (!drop_at(rename.to))
            return failed(drop);
        known.remove(rename.to);
        looked_up.insert(rename.to);
        bool ok = true;
        const std::optional<FileStamp> stamp = entry_stamp(rename.from, &ok);
        if (!ok)
            return failed(read);
        known.remove(rename.from);
        if (!stamp)
            continue;
        const bool explained = rename.before && rename.after && *stamp == *rename.before
            && rename_explains(*rename.before, *rename.after);
        if (!explained) {
            if (!drop_at(rename.from))
                return failed(drop);
            continue;
        }
        move.bindValue(0, rename.to);
        move.bindValue(1, rename.after->ctime_ns);
        move.bindValue(2, rename.from);
        if (!move.exec())
            return failed(move);
        known.insert(rename.to, *rename.after);
    }
    return commit();
}

bool MetadataCache::clear()
{
    if (!usable() || !begin_write())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("DELETE FROM files"))) {
        const QSqlError error = query.lastError();
        rollback();
        return fail(QStringLiteral("clearing"), error.text(), native_code(error));
    }
    if (!commit())
        return false;
    // Gives the space back; a failure here leaves an empty, valid cache.
    query.exec(QStringLiteral("VACUUM"));
    return true;
}
