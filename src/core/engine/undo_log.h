#pragma once

#include "engine/safe_rename.h"
#include "engine/undo_step_file.h"
#include "records/app_types.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

// One member value of an undo-log record: text, whole number or flag.
using UndoLogValue = std::variant<QString, qint64, bool>;
// A record's members in the order they are written.
using UndoLogRecord = QList<std::pair<QString, UndoLogValue>>;

// One rename step as the log holds it: the file's old and new path and, in logs written since
// steps carry them, the device and inode of the file the step moved and its size and modification
// time.
struct UndoStep {
    QString old_path;
    QString new_path;
    std::optional<FileIdentity> identity;
    std::optional<FileSizeTime> size_time = std::nullopt;

    ActionPair pair() const { return {old_path, new_path}; }
    friend bool operator==(const UndoStep &, const UndoStep &) = default;
};
using UndoStepList = QList<UndoStep>;

UndoStepList undo_steps_from_pairs(const ActionList &actions);
ActionList undo_steps_to_pairs(const UndoStepList &steps);

// {"type": "run", "started": ..., "folder": ..., "pid": ...}: the first record of a run's log, when the
// run began, in which folder, and the process that writes it (0: not written).
UndoLogRecord undo_log_run_record(const QDateTime &started, const QString &folder = {}, qint64 pid = 0);
// {"type": "rename", "old": ..., "new": ..., "dev": ..., "ino": ..., "size": ..., "mtime_ns": ...};
// "dev" and "ino" only when the file's identity is known, "size" and "mtime_ns" (nanoseconds since
// 1970) only when its size and modification time are. Readers of older logs find none of them.
UndoLogRecord undo_log_rename_record(const QString &old_path, const QString &new_path,
                                     const std::optional<FileIdentity> &identity = std::nullopt,
                                     const std::optional<FileSizeTime> &size_time = std::nullopt);
// {"type": "rename_failed", "old": ..., "new": ...}: the step written right before could not be made
// (its file keeps its old name): the run did not rename that file, and an undo leaves it alone.
UndoLogRecord undo_log_rename_failed_record(const QString &old_path, const QString &new_path);
// {"type": "undo", "old": ..., "new": ...}: an undo or rollback reached this step and is about to
// reverse (or skip) it. A walk that is cut short resumes from the last such record, so steps it
// already reversed are never made again by name alone (a reversed cycle looks exactly like one
// still to reverse).
UndoLogRecord undo_log_undo_record(const QString &old_path, const QString &new_path);
// {"type": "undo_skipped", "old": ..., "new": ..., "reason": ...}: the walk left this step as it was
// (the file keeps its new name); a later undo takes it up again.
UndoLogRecord undo_log_undo_skipped_record(const QString &old_path, const QString &new_path, const QString &reason);
// {"type": "undo_begin", "kind": "undo" | "rollback", "time": ..., "cut": true, "pid": ...}: a walk
// starts; "cut" when the line before it was cut short by a stop of the program (that step was never
// made); "pid" the process that walks.
UndoLogRecord undo_log_walk_begin_record(const QString &kind, bool after_cut_line = false);
// {"type": "undo_end", "kind": ..., "undone": n, "left": n, "failed": n}: the walk reached its end.
UndoLogRecord undo_log_walk_end_record(const QString &kind, qint64 undone, qint64 left, qint64 failed);
// The closing record's members without "type" (finalize() adds it). "stopped", "partly_rolled_back"
// and "left_renamed" are written only when they say something.
UndoLogRecord undo_log_meta_members(qint64 error_count, bool rolled_back, qint64 ops_count, bool stopped = false,
                                    qint64 left_renamed = 0);

// The record as one JSON text line without its line break: ", " between members, ": " after names,
// non-ASCII characters as themselves.
QByteArray undo_log_json_line(const UndoLogRecord &record);

// Flush settings as read from RENAME_MEDIA_UNDO_FLUSH_EVERY and RENAME_MEDIA_UNDO_FLUSH_INTERVAL.
int undo_log_parse_flush_every(const QString &text);
double undo_log_parse_flush_interval(const QString &text);

// What a run's log says about it, from its records alone.
enum class UndoLogState {
    Completed,        // closed without errors
    Failed,           // closed with errors and not rolled back (automatic rollback off)
    Stopped,          // stopped by the user, or cut short without a closing record
    RolledBack,       // failed and every step was reversed
    PartlyRolledBack, // failed; the rollback left some files renamed
    Undone,           // an undo reversed every step
    PartlyUndone,     // an undo ran, but steps remain
    Damaged,          // lines that could not be read: steps may be missing
    Running,          // the run (or an undo of it) holds the log now: not from its records
};
// "completed", "failed", "stopped", "rolled back", "partly rolled back", "undone", "partly undone",
// "damaged", "running".
QString undo_log_state_text(UndoLogState state);
// The state as the user reads it, in the user's language (undo_log_state_text is the stored key).
QString undo_log_state_display(UndoLogState state);

// What a log holds: its steps in file order, those still to undo (earlier undo and rollback
// progress taken off), and the run's state.
struct UndoLogContents {
    bool readable = false; // the file could be opened and read
    QString read_error;
    QDateTime started; // from the run's first record, else the time in the log's name; may be invalid
    UndoStepList steps; // read_log() only
    UndoStepList remaining; // read_log() only
    qsizetype step_count = 0;
    qsizetype remaining_count = 0;
    std::optional<bool> step_file_present; // read_log_summary(path, true) only
    QString common_folder; // the deepest folder holding every step's file
    qsizetype renames = 0; // renames made into a final name (a park under a temporary name, a failed
                           // step do not count)
    qsizetype failed_steps = 0; // steps written whose rename failed: nothing to undo for them
    qint64 run_pid = 0;         // the process of the run, from its run record; 0 when not written
    // read_log() only: the files of step lines that could not be read ("path", or "line N of the
    // log" where not even the path is left), so that the user knows which files an undo cannot take.
    QStringList unreadable_steps;
    UndoLogState state = UndoLogState::Completed;
    qsizetype damaged_lines = 0; // lines that could not be read (a write cut short by a stop is not)
    bool closed = false;         // a closing record was written
    bool rolled_back = false;    // the closing record says every step was rolled back
    bool partly_rolled_back = false;
    bool stopped = false;
    qint64 error_count = 0;
    bool undo_ran = false; // an undo (not a rollback) walked this log

    ActionList actions() const { return undo_steps_to_pairs(remaining); }
};

// Writes and reads the undo logs of rename runs (JSON Lines in the recovery folder of the home
// folder). Every record goes straight to the operating system as it is appended, so a step is in
// the file even if the program dies right after; the flush settings decide when the file is also
// forced to disk. A rename run writes each step before making it.
class UndoLogManager
{
public:
    using LogCallback = LogSink;
    using ReadyCallback = std::function<void(const QString &)>;

    UndoLogManager(LogCallback log_cb = {}, ReadyCallback ready_cb = {}, const QString &dirname = QString(),
                   const QString &prefix = QString());
    ~UndoLogManager();
    UndoLogManager(const UndoLogManager &) = delete;
    UndoLogManager &operator=(const UndoLogManager &) = delete;

    // Creates the run's own log, never an existing file: "<prefix><date>_<time>.jsonl", or with
    // "_2", "_3", ... when a run that started in the same second has the name. Writes the run
    // record first. False, with the reason in prepare_error(), when no log could be created.
    // `folder` is the run's selection (its folder, or the folder holding its files): the history
    // names it even for a run stopped before its first rename.
    bool prepare(const QString &folder = {});
    QString prepare_error() const { return m_prepare_error; }
    // Opens an existing log to append the progress of an undo of it; the ready callback is not
    // called, and close() gives the file back its modification time. After a line cut short by a
    // stop, a line break is written first; resumed_after_cut() tells so. False, with the reason,
    // when it cannot be written.
    bool resume(const QString &path, QString *error = nullptr);
    bool resumed_after_cut() const { return m_resumed_after_cut; }
    QString path() const { return m_path; }
    // False, with the reason in *error, when the record did not reach the file: a step that
    // cannot be recorded must not be made. After the first failure no record is written.
    bool append_record(const UndoLogRecord &record, QString *error = nullptr);
    // False, with the reason, when the closing record could not be written; nothing to do with
    // no file open.
    bool finalize(const UndoLogRecord &meta, QString *error = nullptr);
    // The steps still to undo, as pairs.
    static ActionList load_actions(const QString &path);
    // Reads a log line by line, holding only its steps.
    static UndoLogContents read_log(const QString &path);
    // The same without the steps (their counts only), in memory that does not grow with the log:
    // a key per step only when an undo or rollback walked it. With `look_for_files`, also whether
    // any step's file is still under its new name (step_file_present).
    static UndoLogContents read_log_summary(const QString &path, bool look_for_files = false);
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
    int m_lock_handle = -1; // holds the lock of the run's own log while the run goes on
    QString m_path;
    QString m_prepare_error;
    bool m_resumed_after_cut = false;
    bool m_write_failed = false;
    QString m_write_error;
    QDateTime m_resumed_modified; // valid while a resumed log is open
    int m_records_since_flush = 0;
    QElapsedTimer m_last_flush;
    int m_flush_every = 10;
    double m_flush_interval = 0.2;
    int m_forced_syncs = 0;
};

namespace engine {

// Test seam: the clock that names a new log and stamps its run record; the program never sets
// it. Null restores the real clock.
using UndoLogClock = QDateTime (*)();
void set_undo_log_clock(UndoLogClock clock);

// The moment a log's name gives ("<prefix>YYYYMMDD_HHMMSS[_N].jsonl", local time) and its number N
// (1 without one); an invalid time when the name has no such stamp.
std::pair<QDateTime, int> undo_log_name_stamp(const QString &file_name);

} // namespace engine
