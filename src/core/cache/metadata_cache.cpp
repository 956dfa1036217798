#include "cache/metadata_cache.h"
#include "records/user_folders.h"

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

#include <algorithm>
#include <vector>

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

// Rows are kept in UTF-8, each text after its length (a variable-length number): half the bytes of
// the first layout's UTF-16, so a cold run writes half as many pages. A row holding text UTF-8
// cannot carry unchanged (a lone surrogate) is kept in the first layout, which is still read.
constexpr quint8 kUtf8RowFormat = 2;

void append_length(QByteArray &bytes, quint64 length)
{
    while (length >= 0x80) {
        bytes.append(char(0x80 | (length & 0x7f)));
        length >>= 7;
    }
    bytes.append(char(length));
}

void append_texts(QByteArray &bytes, const QStringList &texts)
{
    append_length(bytes, quint64(texts.size()));
    for (const QString &text : texts) {
        const QByteArray utf8 = text.toUtf8();
        append_length(bytes, quint64(utf8.size()));
        bytes.append(utf8);
    }
}

QByteArray encode_row(const CachedRow &row)
{
    const auto fits_utf8 = [](const QStringList &texts) {
        return std::all_of(
            texts.cbegin(), texts.cend(), [](const QString &text) { return text.isValidUtf16(); });
    };
    if (!fits_utf8(row.names) || !fits_utf8(row.values)) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_6_0);
        stream << kRowFormat << row.names << row.values;
        return bytes;
    }
    QByteArray bytes;
    bytes.reserve(16 * (row.names.size() + row.values.size()) + 8);
    bytes.append(char(kUtf8RowFormat));
    append_texts(bytes, row.names);
    append_texts(bytes, row.values);
    return bytes;
}

// Reads rows back. The rows of one lookup mostly share their column names: a row whose names are
// byte for byte those of the row before shares that row's list instead of a copy of its own.
class RowDecoder
{
public:
    std::optional<CachedRow> decode(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return std::nullopt;
        if (quint8(bytes.front()) != kUtf8RowFormat)
            return decode_first_layout(bytes);
        qsizetype at = 1;
        CachedRow row;
        const qsizetype names_from = at;
        if (!skip_texts(bytes, at))
            return std::nullopt;
        const QByteArrayView names = bytes.sliced(names_from, at - names_from);
        if (names == QByteArrayView(m_names_bytes)) {
            row.names = m_names;
        } else {
            qsizetype again = names_from;
            if (!read_texts(bytes, again, row.names))
                return std::nullopt;
            m_names_bytes = names.toByteArray();
            m_names = row.names;
        }
        if (!read_texts(bytes, at, row.values) || at != bytes.size())
            return std::nullopt;
        return row;
    }

private:
    static std::optional<CachedRow> decode_first_layout(QByteArrayView view)
    {
        const QByteArray bytes = view.toByteArray();
        QDataStream stream(bytes);
        stream.setVersion(QDataStream::Qt_6_0);
        quint8 format = 0;
        CachedRow row;
        stream >> format >> row.names >> row.values;
        if (stream.status() != QDataStream::Ok || format != kRowFormat || !stream.atEnd())
            return std::nullopt;
        return row;
    }

    static bool read_length(QByteArrayView bytes, qsizetype &at, quint64 &length)
    {
        length = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= bytes.size())
                return false;
            const quint8 byte = quint8(bytes.at(at++));
            length |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }

    // Moves `at` past a count and its texts; false when they run past the end.
    static bool skip_texts(QByteArrayView bytes, qsizetype &at)
    {
        quint64 count = 0;
        if (!read_length(bytes, at, count) || count > quint64(bytes.size()))
            return false;
        for (quint64 i = 0; i < count; ++i) {
            quint64 length = 0;
            if (!read_length(bytes, at, length) || length > quint64(bytes.size() - at))
                return false;
            at += qsizetype(length);
        }
        return true;
    }

    static bool read_texts(QByteArrayView bytes, qsizetype &at, QStringList &texts)
    {
        quint64 count = 0;
        if (!read_length(bytes, at, count) || count > quint64(bytes.size()))
            return false;
        texts.reserve(qsizetype(count));
        for (quint64 i = 0; i < count; ++i) {
            quint64 length = 0;
            if (!read_length(bytes, at, length) || length > quint64(bytes.size() - at))
                return false;
            texts.append(QString::fromUtf8(bytes.sliced(at, qsizetype(length))));
            at += qsizetype(length);
        }
        return true;
    }

    QByteArray m_names_bytes;
    QStringList m_names;
};

sqlite3 *connection_handle(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// A statement of SQLite's own API, finalized when it goes (before Qt closes the connection).
class Statement
{
public:
    Statement(sqlite3 *db, const QString &sql)
        : m_db(db)
    {
        if (db)
            m_code = sqlite3_prepare16_v2(
                db, sql.utf16(), int(sql.size() * sizeof(char16_t)), &m_statement, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool prepared() const { return m_statement; }
    sqlite3_stmt *get() const { return m_statement; }
    void bind(int index, const QString &text)
    {
        // SQLITE_TRANSIENT: the text is copied, so a temporary may be bound.
        sqlite3_bind_text16(
            m_statement, index, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    }
    void bind(int index, qint64 number) { sqlite3_bind_int64(m_statement, index, number); }
    void bind(int index, const QByteArray &bytes)
    {
        sqlite3_bind_blob(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    void bind_null(int index) { sqlite3_bind_null(m_statement, index); }
    // One step; SQLITE_ROW, SQLITE_DONE or an error code (kept for `error`).
    int step()
    {
        m_code = sqlite3_step(m_statement);
        return m_code;
    }
    void reset()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    QString error() const
    {
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("the cache is not open");
    }
    int code() const { return m_code & 0xff; }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    int m_code = SQLITE_MISUSE;
};

qint64 column_integer(sqlite3_stmt *row, int column)
{
    return sqlite3_column_int64(row, column);
}

QString column_text(sqlite3_stmt *row, int column)
{
    const void *text = sqlite3_column_text16(row, column);
    return text ? QString(static_cast<const QChar *>(text), sqlite3_column_bytes16(row, column) / 2)
                : QString();
}

QByteArrayView column_blob(sqlite3_stmt *row, int column)
{
    const void *bytes = sqlite3_column_blob(row, column);
    return bytes ? QByteArrayView(static_cast<const char *>(bytes), sqlite3_column_bytes(row, column))
                 : QByteArrayView();
}

// The journal stays as it is when the connection closes, as after any stop: SQLite reads it on the
// next opening. Copying it into the file at every close would cost each run two waits for the disk;
// it is copied instead once it has grown (SQLite's automatic checkpoint, every thousand pages).
void keep_journal_on_close(const QSqlDatabase &db)
{
    if (sqlite3 *connection = connection_handle(db))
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
    const QString base = user_folders::cache_folder();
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
    settle();
    close();
}

bool MetadataCache::usable()
{
    settle();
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
        set_aside(m_set_aside_target);
    }
}

bool MetadataCache::open()
{
    QString error;
    bool corrupt = false;
    if (!open_connection(&error, &corrupt) && corrupt) {
        // A damaged file is set aside and the cache starts again empty.
        close();
        const QString target = set_aside_name();
        if (set_aside(target)) {
            if (m_log)
                m_log({ LogKind::Warning,
                    QT_TRANSLATE_NOOP("Log",
                        "⚠️ Metadata cache was damaged and set aside as %1; a new one was started "
                        "(%2)"),
                    { QDir::toNativeSeparators(target), error } });
            corrupt = false;
            error.clear();
            open_connection(&error, &corrupt);
        }
    }
    if (!error.isEmpty()) {
        close();
        m_failed = true;
        m_failure_reason = error;
        // Said as what it costs: an undo reads no file, it only moves the cache's entries.
        if (m_log)
            m_log(
                m_moving ? LogEvent { LogKind::Warning,
                    QT_TRANSLATE_NOOP("Log",
                        "⚠️ Metadata cache not used (%1): the cache could not follow the renames; those "
                        "files will be read again"),
                    { error } }
                         : LogEvent { LogKind::Warning,
                             QT_TRANSLATE_NOOP(
                                 "Log", "⚠️ Metadata cache not used (%1): reading files without it"),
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
    // Each entry names its reader by number: the readers' names are long and few.
    return run("CREATE TABLE IF NOT EXISTS readers (id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL)")
        && run("CREATE TABLE IF NOT EXISTS files (path TEXT PRIMARY KEY NOT NULL, device INTEGER NOT NULL, "
               "inode INTEGER NOT NULL, size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, "
               "ctime_ns INTEGER NOT NULL, reader INTEGER NOT NULL, main BLOB NOT NULL, fallback BLOB, "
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
    for (const char *statement : { "BEGIN IMMEDIATE", "DROP TABLE IF EXISTS files",
             "DROP TABLE IF EXISTS readers", "DELETE FROM info" }) {
        if (!query.exec(QString::fromLatin1(statement)))
            return failed();
    }
    query.prepare(QStringLiteral("INSERT INTO info (key, value) VALUES ('schema_version', ?)"));
    query.addBindValue(wanted);
    if (!query.exec() || !query.exec(QStringLiteral("COMMIT")))
        return failed();
    return true;
}

QString MetadataCache::set_aside_name() const
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Never over an earlier damaged copy: a taken name gets a number.
    QString target = QStringLiteral("%1.damaged-%2").arg(m_path, stamp);
    for (int n = 1; QFile::exists(target) && n < 100; ++n)
        target = QStringLiteral("%1.damaged-%2-%3").arg(m_path, stamp).arg(n);
    return target;
}

bool MetadataCache::set_aside(const QString &target)
{
    bool moved = true;
    for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") }) {
        const QString file = m_path + suffix;
        if (!QFile::exists(file))
            continue;
        if (!QFile::rename(file, target + suffix))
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
    m_failure_reason = QStringLiteral("%1 failed: %2").arg(what, reason);
    // A damaged file is set aside once the connection is closed, and the next run starts it again.
    const bool damaged = code == kSqliteCorrupt || code == kSqliteNotADatabase;
    if (damaged) {
        m_set_aside_pending = true;
        m_set_aside_target = set_aside_name();
        m_failure_reason = QStringLiteral("%1 failed: the file is damaged and is set aside").arg(what);
    }
    if (!m_log)
        return false;
    if (damaged) {
        m_log({ LogKind::Warning,
            QT_TRANSLATE_NOOP("Log",
                "⚠️ Metadata cache was damaged and is set aside as %1; a new one is started next "
                "time"),
            { QDir::toNativeSeparators(m_set_aside_target) } });
    } else if (what == QLatin1String("moving entries")) {
        m_log({ LogKind::Warning,
            QT_TRANSLATE_NOOP("Log",
                "⚠️ Metadata cache: moving entries failed (%1): the cache could not follow the renames; "
                "those "
                "files will be read again"),
            { reason } });
    } else if (what == QLatin1String("reading")) {
        m_log({ LogKind::Warning,
            QT_TRANSLATE_NOOP("Log",
                "⚠️ Metadata cache stopped (reading failed: %1): the other files are read without it"),
            { reason } });
    } else {
        m_log({ LogKind::Warning,
            QT_TRANSLATE_NOOP("Log",
                "⚠️ Metadata cache stopped (%1 failed: %2): what is read now is not kept for next time"),
            { what, reason } });
    }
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

sqlite3 *MetadataCache::handle() const
{
    return connection_handle(QSqlDatabase::database(m_connection, false));
}

bool MetadataCache::read_stored(const QStringList &paths, const QString &columns,
    const std::function<void(const QString &path, sqlite3_stmt *row)> &take)
{
    sqlite3 *db = handle();
    // The paths asked for, by folder (the path up to and with its last slash).
    QHash<QString, QSet<QString>> by_folder;
    for (const QString &path : paths)
        by_folder[path.left(path.lastIndexOf(u'/') + 1)].insert(path);

    Statement begin(db, QStringLiteral("BEGIN"));
    Statement point(db, QStringLiteral("SELECT %1 FROM files WHERE path = ?").arg(columns));
    // The entries directly inside one folder: paths between "folder/" and "folder0" ('0' follows
    // '/'), without a further slash after the folder.
    Statement range(db,
        QStringLiteral("SELECT %1 FROM files WHERE path > ? AND path < ? AND instr(substr(path, ?), '/') = 0")
            .arg(columns));
    Statement end(db, QStringLiteral("COMMIT"));
    const auto failed = [this](const Statement &statement) {
        const QString error = statement.error();
        const int code = statement.code();
        rollback();
        return fail(QStringLiteral("reading"), error, code);
    };
    for (const Statement *statement : { &begin, &point, &range, &end }) {
        if (!statement->prepared())
            return failed(*statement);
    }
    if (begin.step() != SQLITE_DONE)
        return failed(begin);
    // Every row of a query, each wanted one handed on; false when a step failed.
    const auto take_rows = [&take](Statement &query, const QSet<QString> &wanted) {
        int code = SQLITE_ROW;
        while ((code = query.step()) == SQLITE_ROW) {
            const QString path = column_text(query.get(), 0);
            if (wanted.contains(path))
                take(path, query.get());
        }
        query.reset();
        return code == SQLITE_DONE;
    };
    for (auto folder = by_folder.constBegin(); folder != by_folder.constEnd(); ++folder) {
        const QString &prefix = folder.key();
        if (prefix.endsWith(u'/') && folder->size() >= kFolderQueryFrom) {
            range.bind(1, prefix);
            range.bind(2, prefix.left(prefix.size() - 1) + u'0');
            // SQLite counts characters, not UTF-16 units.
            range.bind(3, qint64(prefix.toUcs4().size()) + 1);
            if (!take_rows(range, *folder))
                return failed(range);
            continue;
        }
        for (const QString &path : *folder) {
            point.bind(1, path);
            if (!take_rows(point, *folder))
                return failed(point);
        }
    }
    if (end.step() != SQLITE_DONE)
        return failed(end);
    return true;
}

QSet<QString> MetadataCache::stored_paths(const QStringList &paths)
{
    QSet<QString> stored;
    if (paths.isEmpty() || !usable())
        return stored;
    if (!read_stored(paths, QStringLiteral("path"),
            [&stored](const QString &path, sqlite3_stmt *) { stored.insert(path); }))
        return {};
    return stored;
}

bool MetadataCache::load_readers()
{
    Statement query(handle(), QStringLiteral("SELECT id, name FROM readers"));
    if (!query.prepared())
        return fail(QStringLiteral("reading"), query.error(), query.code());
    m_reader_names.clear();
    m_reader_ids.clear();
    int code = SQLITE_ROW;
    while ((code = query.step()) == SQLITE_ROW) {
        const qint64 id = column_integer(query.get(), 0);
        const QString name = column_text(query.get(), 1);
        m_reader_names.insert(id, name);
        m_reader_ids.insert(name, id);
    }
    if (code != SQLITE_DONE)
        return fail(QStringLiteral("reading"), query.error(), query.code());
    return true;
}

std::optional<qint64> MetadataCache::reader_id(const QString &name, bool add)
{
    if (const auto known = m_reader_ids.constFind(name); known != m_reader_ids.constEnd())
        return *known;
    if (add) {
        // The name is unique in the file: whoever adds it first, every program reads the same number.
        Statement insert(handle(), QStringLiteral("INSERT OR IGNORE INTO readers (name) VALUES (?)"));
        if (!insert.prepared())
            return std::nullopt;
        insert.bind(1, name);
        if (insert.step() != SQLITE_DONE)
            return std::nullopt;
    }
    if (!load_readers())
        return std::nullopt;
    const auto found = m_reader_ids.constFind(name);
    return found == m_reader_ids.constEnd() ? std::nullopt : std::optional<qint64>(*found);
}

QString MetadataCache::reader_name(qint64 id)
{
    // A reader added by another program since the numbers were read is read again, once.
    if (!m_reader_names.contains(id) && !load_readers())
        return {};
    return m_reader_names.value(id);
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
    RowDecoder main_decoder;
    RowDecoder fallback_decoder;
    std::optional<qint64> wanted_reader;
    if (reader) {
        wanted_reader = reader_id(*reader, false);
        if (!wanted_reader)
            return found; // no entry of that reader is stored
    }
    const bool read = read_stored(paths, kEntryColumns, [&](const QString &path, sqlite3_stmt *row) {
        const FileStamp stored { column_integer(row, 1), column_integer(row, 2), column_integer(row, 3),
            column_integer(row, 4), column_integer(row, 5) };
        const qint64 entry_reader = column_integer(row, 6);
        if (stored != identities.value(path) || (wanted_reader && entry_reader != *wanted_reader))
            return;
        std::optional<CachedRow> main = main_decoder.decode(column_blob(row, 7));
        // A row that cannot be read back counts as a miss; the store that follows replaces it.
        if (!main)
            return;
        CachedMetadata metadata { std::move(*main), std::nullopt, reader_name(entry_reader) };
        if (sqlite3_column_type(row, 8) != SQLITE_NULL) {
            metadata.fallback = fallback_decoder.decode(column_blob(row, 8));
            if (!metadata.fallback)
                return;
        }
        if (column_integer(row, 9) != day)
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

// An entry's key (path, identity, reader) into seven placeholders from `first` on (counted from
// 1), in the order of the table's columns.
void bind_key(Statement &statement, int first, const MetadataCacheEntry &entry, qint64 reader)
{
    const FileStamp &id = entry.identity;
    statement.bind(first, entry.path);
    statement.bind(first + 1, id.device);
    statement.bind(first + 2, id.inode);
    statement.bind(first + 3, id.size);
    statement.bind(first + 4, id.mtime_ns);
    statement.bind(first + 5, id.ctime_ns);
    statement.bind(first + 6, reader);
}

} // namespace

namespace {

// Writes entries in one transaction with SQLite's own calls only, so that it may run on another
// thread while the owner leaves the connection alone.
MetadataCache::WriteOutcome write_entries(sqlite3 *db, const QList<MetadataCacheEntry> &entries,
    const QString &reader, qint64 reader_number, bool note_last_reader, qint64 day)
{
    const auto outcome = [db](bool ok) {
        MetadataCache::WriteOutcome result;
        result.ok = ok;
        if (!ok) {
            result.error = QString::fromUtf8(sqlite3_errmsg(db));
            result.code = sqlite3_extended_errcode(db) & 0xff;
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return result;
    };
    // Taking the write lock at the start avoids a deadlock between two readers that both want to write.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        MetadataCache::WriteOutcome result;
        result.error = QString::fromUtf8(sqlite3_errmsg(db));
        result.code = sqlite3_extended_errcode(db) & 0xff;
        return result;
    }
    {
        Statement insert(db,
            QStringLiteral("INSERT OR REPLACE INTO files (path, device, inode, size, mtime_ns, ctime_ns, "
                           "reader, main, fallback, seen_day) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        if (!insert.prepared())
            return outcome(false);
        // In the order of the table's key (the last of one path still wins): files come in the order
        // a folder lists them, and rows put in at random places of a large table would each reach
        // for another part of the file.
        std::vector<const MetadataCacheEntry *> ordered;
        ordered.reserve(size_t(entries.size()));
        for (const MetadataCacheEntry &entry : entries)
            ordered.push_back(&entry);
        std::stable_sort(ordered.begin(), ordered.end(),
            [](const MetadataCacheEntry *a, const MetadataCacheEntry *b) { return a->path < b->path; });
        for (const MetadataCacheEntry *each : ordered) {
            const MetadataCacheEntry &entry = *each;
            bind_key(insert, 1, entry, reader_number);
            insert.bind(8, encode_row(entry.metadata.main));
            if (entry.metadata.fallback)
                insert.bind(9, encode_row(*entry.metadata.fallback));
            else
                insert.bind_null(9);
            insert.bind(10, day);
            if (insert.step() != SQLITE_DONE)
                return outcome(false);
            insert.reset();
        }
        if (note_last_reader) {
            Statement last(
                db, QStringLiteral("INSERT OR REPLACE INTO info (key, value) VALUES ('last_reader', ?)"));
            if (!last.prepared())
                return outcome(false);
            last.bind(1, reader);
            if (last.step() != SQLITE_DONE)
                return outcome(false);
        }
    }
    return outcome(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK);
}

} // namespace

bool MetadataCache::store(
    const QList<MetadataCacheEntry> &entries, const QString &reader, bool note_last_reader)
{
    store_later(entries, reader, note_last_reader);
    return settle();
}

void MetadataCache::store_later(
    QList<MetadataCacheEntry> entries, const QString &reader, bool note_last_reader)
{
    if (entries.isEmpty() || !usable())
        return;
    sqlite3 *db = handle();
    const std::optional<qint64> reader_number = reader_id(reader, true);
    if (!db || !reader_number) {
        fail(QStringLiteral("writing"), db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString(),
            db ? sqlite3_extended_errcode(db) & 0xff : -1);
        return;
    }
    // The connection is this object's alone until the write is waited for: every use of the cache
    // waits for it first (`usable`).
    m_writing = std::async(std::launch::async,
        [db, entries = std::move(entries), reader, number = *reader_number, note_last_reader, day = today()] {
            return write_entries(db, entries, reader, number, note_last_reader, day);
        });
}

bool MetadataCache::settle()
{
    if (!m_writing.valid())
        return !m_failed;
    const WriteOutcome outcome = m_writing.get();
    if (!outcome.ok)
        return fail(QStringLiteral("writing"), outcome.error, outcome.code);
    return !m_failed;
}

bool MetadataCache::add_fallbacks(const QList<MetadataCacheEntry> &entries, const QString &reader)
{
    if (entries.isEmpty())
        return true;
    if (!usable())
        return false;
    const std::optional<qint64> reader_number = reader_id(reader, false);
    if (!reader_number)
        return !m_failed; // no entry of that reader is stored
    if (!begin_write())
        return false;
    Statement update(handle(),
        QStringLiteral(
            "UPDATE files SET fallback = ? WHERE path = ? AND device = ? AND inode = ? AND size = ? "
            "AND mtime_ns = ? AND ctime_ns = ? AND reader = ?"));
    const auto failed = [this](const Statement &statement) {
        const QString error = statement.error();
        const int code = statement.code();
        rollback();
        return fail(QStringLiteral("writing"), error, code);
    };
    if (!update.prepared())
        return failed(update);
    for (const MetadataCacheEntry &entry : entries) {
        if (!entry.metadata.fallback)
            continue;
        update.bind(1, encode_row(*entry.metadata.fallback));
        bind_key(update, 2, entry, *reader_number);
        if (update.step() != SQLITE_DONE)
            return failed(update);
        update.reset();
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
        [&stored](const QString &path, sqlite3_stmt *row) {
            stored.insert(path,
                FileStamp { column_integer(row, 1), column_integer(row, 2), column_integer(row, 3),
                    column_integer(row, 4), column_integer(row, 5) });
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
    m_moving = true;
    const bool ready = usable();
    m_moving = false;
    if (!ready || !begin_write())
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
