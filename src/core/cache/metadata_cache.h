#pragma once

#include "cache/file_stamp.h"
#include "records/log_event.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <optional>
#include <utility>

// One ExifTool row as read: column names and their values, in the row's order.
struct CachedRow {
    QStringList names;
    QStringList values;

    friend bool operator==(const CachedRow &, const CachedRow &) = default;
};

// What the metadata passes read from one file, before any offset is applied.
struct CachedMetadata {
    CachedRow main; // the main pass's row
    std::optional<CachedRow> fallback; // the fallback pass's row, once it has read the file
    QString reader; // the reader that produced the entry (filled by the lookups)
};

struct MetadataCacheEntry {
    QString path;
    FileStamp identity; // taken before ExifTool read the file
    CachedMetadata metadata;
};

// The metadata cache: an SQLite file shared by the window and the command-line tool (WAL journal
// and a busy time-out, so both can use it at once). An entry answers only for the same path,
// identity and reader (ExifTool's version and the tag list). Every failure turns the cache off for
// the rest of this object's life and is reported once; a corrupt file is set aside and rebuilt.
// Use one object on one thread only (the thread that made it).
struct sqlite3;
struct sqlite3_stmt;

class MetadataCache
{
public:
    using LogCallback = LogSink;

    // <user cache folder>/vellamorine/metadata.sqlite, shared by both programs.
    static QString default_path();

    explicit MetadataCache(const QString &path = default_path(), LogCallback log = {});
    ~MetadataCache();
    MetadataCache(const MetadataCache &) = delete;
    MetadataCache &operator=(const MetadataCache &) = delete;

    const QString &path() const { return m_path; }
    // Opens on first use; false once the cache cannot be used.
    bool usable();
    // Why the cache cannot be used, once it cannot ("writing failed: database or disk is full").
    const QString &failure_reason() const { return m_failure_reason; }

    // The entries whose key matches, by path; every other path is a miss. `reader` names
    // ExifTool's version and the tag list (or libexiv2's version for rows read natively).
    QHash<QString, CachedMetadata> find(
        const QList<std::pair<QString, FileStamp>> &files, const QString &reader);
    // The entries whose path and identity match, whatever reader produced them (each says which):
    // the caller decides which readers it accepts. Files of one folder are looked up together.
    QHash<QString, CachedMetadata> find_any(const QList<std::pair<QString, FileStamp>> &files);
    // The paths of `paths` that have an entry, whatever its identity and reader (one query per folder).
    QSet<QString> stored_paths(const QStringList &paths);
    // Stores or replaces entries in one transaction. ExifTool's entries note their reader as the
    // last one used (`note_last_reader`); entries read natively do not.
    bool store(const QList<MetadataCacheEntry> &entries, const QString &reader, bool note_last_reader = true);
    // The same, written on a thread of its own while the caller goes on; the next use of the cache
    // (or `settle`) waits for it, and a failure is reported then.
    void store_later(QList<MetadataCacheEntry> entries, const QString &reader, bool note_last_reader = true);
    // Waits for the entries being written behind; false once the cache cannot be used.
    bool settle();
    // Adds each entry's fallback row to the stored entry of the same path, identity and reader;
    // an entry that is not there (or no longer matches) stays as it is.
    bool add_fallbacks(const QList<MetadataCacheEntry> &entries, const QString &reader);
    // The reader of the entries stored last (empty when none): most likely the one of the next run.
    QString last_reader();
    // Before a run renames these files: keeps in mind the entries that still describe their files
    // and drops the others, so that an edit made since the preview is never carried over.
    void hold_entries(const QStringList &paths);
    // After the run (or an undo, or a rollback), in one transaction: each entry follows its file
    // through the renames, in their order, when the renames alone explain the file's stamps (the
    // entry's stamp equals the one taken right before the rename, and the one taken right after it
    // differs only in the status-change time, which the entry then takes); every other entry of a
    // path the renames touched is dropped. An entry not held is checked as it is stored.
    bool move_entries(const QList<StampedRename> &renames);
    // Drops every entry.
    bool clear();

    // Entries not seen for this many days are dropped, at most once a day.
    static constexpr int kKeepDays = 90;
    // The layout of the cache file's tables and rows; a file of another layout is emptied and
    // rebuilt when it is opened.
    static constexpr int kSchemaVersion = 4;

    struct WriteOutcome {
        bool ok = false;
        QString error;
        int code = -1;
    };

private:
    bool open();
    void close();
    bool open_connection(QString *error, bool *corrupt);
    // Empties a file of another layout (or of none noted) and notes this one.
    bool settle_schema(QString *error, int *code);
    // Entries name their reader by a number of this file (table `readers`).
    bool load_readers();
    // The number of a reader, added when `add` (inside a write transaction); nothing when it has none.
    std::optional<qint64> reader_id(const QString &name, bool add);
    QString reader_name(qint64 id);
    QHash<QString, CachedMetadata> look_up(
        const QList<std::pair<QString, FileStamp>> &files, const std::optional<QString> &reader);
    // Hands `take` the stored row (`columns`, the path first) of each of `paths` that has one: one
    // query per folder that holds many of them, one per path otherwise, in one read transaction.
    // False when reading failed (the cache is then off).
    bool read_stored(const QStringList &paths, const QString &columns,
        const std::function<void(const QString &path, sqlite3_stmt *row)> &take);
    // SQLite's own handle of the open connection (the hot paths skip Qt SQL's copies), or null.
    sqlite3 *handle() const;
    // Reports a failed statement once and turns the cache off; false. A damaged file is set aside
    // when the connection closes.
    bool fail(const QString &what, const QString &error, int code);
    bool begin_write();
    bool commit();
    void rollback();
    void prune();
    // A free name for the damaged file set aside, beside it; and the moving of it (with its
    // journal) to that name.
    QString set_aside_name() const;
    bool set_aside(const QString &target);

    QString m_path;
    LogCallback m_log;
    QString m_connection;
    QHash<QString, FileStamp> m_held; // path -> identity, checked before the renames
    QString m_failure_reason;
    bool m_opened = false;
    bool m_failed = false;
    std::future<WriteOutcome> m_writing; // entries being written behind
    QHash<QString, qint64> m_reader_ids;
    QHash<qint64, QString> m_reader_names;
    bool m_set_aside_pending = false;
    QString m_set_aside_target;
    bool m_moving = false; // the cache is opened to move entries after renames, not to read
};
