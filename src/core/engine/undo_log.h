#pragma once

#include "records/app_types.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <variant>

// One member value of an undo-log record: text, whole number or flag.
using UndoLogValue = std::variant<QString, qint64, bool>;
// A record's members in the order they are written.
using UndoLogRecord = QList<std::pair<QString, UndoLogValue>>;

// {"type": "rename", "old": ..., "new": ...}
UndoLogRecord undo_log_rename_record(const QString &old_path, const QString &new_path);
// {"type": "undo", "old": ..., "new": ...}: an undo or rollback reached this step and is about to
// reverse (or skip) it. A walk that is cut short resumes from the last such record, so steps it
// already reversed are never made again by name alone (a reversed cycle looks exactly like one
// still to reverse).
UndoLogRecord undo_log_undo_record(const QString &old_path, const QString &new_path);
// The closing record's members without "type" (finalize() adds it).
UndoLogRecord undo_log_meta_members(qint64 error_count, bool rolled_back, qint64 ops_count);

// The record as one JSON text line without its line break: ", " between members, ": " after names,
// non-ASCII characters as themselves.
QByteArray undo_log_json_line(const UndoLogRecord &record);

// Flush settings as read from RENAME_MEDIA_UNDO_FLUSH_EVERY and RENAME_MEDIA_UNDO_FLUSH_INTERVAL.
int undo_log_parse_flush_every(const QString &text);
double undo_log_parse_flush_interval(const QString &text);

// What a log holds: its steps in file order still to undo (an earlier undo's progress taken
// off), and whether its closing record says the run was already rolled back.
struct UndoLogContents {
    ActionList actions;
    bool rolled_back = false;
};

// Writes and reads the undo logs of rename runs (JSON Lines in the recovery folder of the home
// folder). Every record goes straight to the operating system as it is appended, so a step is in
// the file even if the program dies right after; the flush settings decide when the file is also
// forced to disk. A rename run writes each step before making it.
class UndoLogManager
{
public:
    using LogCallback = std::function<void(const QString &)>;
    using ReadyCallback = std::function<void(const QString &)>;

    UndoLogManager(LogCallback log_cb = {}, ReadyCallback ready_cb = {}, const QString &dirname = QString(),
                   const QString &prefix = QString());
    ~UndoLogManager();
    UndoLogManager(const UndoLogManager &) = delete;
    UndoLogManager &operator=(const UndoLogManager &) = delete;

    bool prepare();
    // Opens an existing log to append the progress of an undo of it; the ready callback is not
    // called, and close() gives the file back its modification time, so the newest log stays the
    // newest run's. False, with the reason, when it cannot be written.
    bool resume(const QString &path, QString *error = nullptr);
    QString path() const { return m_path; }
    // False, with the reason in *error, when the record did not reach the file: a step that
    // cannot be recorded must not be made. After the first failure no record is written.
    bool append_record(const UndoLogRecord &record, QString *error = nullptr);
    // False, with the reason, when the closing record could not be written; nothing to do with
    // no file open.
    bool finalize(const UndoLogRecord &meta, QString *error = nullptr);
    static ActionList load_actions(const QString &path);
    // The same reading with the rolled-back flag held apart, so a caller can tell a rolled-back log
    // from one without steps.
    static UndoLogContents read_log(const QString &path);
    void close();

    // The folder logs are written to: the configured folder name under the home folder.
    QString log_folder() const;
    int flush_every() const { return m_flush_every; }
    double flush_interval() const { return m_flush_interval; }
    // How many times the file was forced to disk since prepare().
    int forced_syncs() const { return m_forced_syncs; }

private:
    bool write_line(const UndoLogRecord &record);
    bool force_to_disk();
    void fail_writing(const QString &error);

    LogCallback m_log_cb;
    ReadyCallback m_ready_cb;
    QString m_dirname;
    QString m_prefix;
    std::unique_ptr<QFile> m_file;
    QString m_path;
    bool m_write_failed = false;
    QString m_write_error;
    QDateTime m_resumed_modified; // valid while a resumed log is open
    int m_records_since_flush = 0;
    QElapsedTimer m_last_flush;
    int m_flush_every = 10;
    double m_flush_interval = 0.2;
    int m_forced_syncs = 0;
};
