#pragma once

#include "records/log_event.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// One writer per undo log. A rename run holds an exclusive lock on its log from the moment it
// creates it until it ends; an undo takes the same lock before it reads the steps and keeps it while
// it writes its progress. Anyone else finds the log held and leaves it alone: two writers would
// write over each other's records, and an undo of a run still going on would race its renames.
// The lock is the operating system's (flock): it goes with the process, also when it is killed.

// Who holds a log.
struct UndoLogHolder {
    qint64 pid = 0; // 0 when it cannot be told
    bool is_undo = false; // an undo of the run (or a program other than the run's own process)
};

// The lock held on one log; released when this is destroyed or released.
class UndoLogLock
{
public:
    UndoLogLock() = default;
    ~UndoLogLock();
    UndoLogLock(const UndoLogLock &) = delete;
    UndoLogLock &operator=(const UndoLogLock &) = delete;
    UndoLogLock(UndoLogLock &&other) noexcept;
    UndoLogLock &operator=(UndoLogLock &&other) noexcept;

    // Takes the lock without waiting. False when another holds it (then *holder says who, when
    // given) or the file cannot be opened (then the lock is not needed: nobody can write it either).
    bool try_take(const QString &path, UndoLogHolder *holder = nullptr);
    bool held() const { return m_handle >= 0; }
    void release();

private:
    int m_handle = -1;
};

// Takes the lock on a log the caller has open (its own new log), waiting while someone briefly
// holds it (a reader that looked at the newly made file). False when the system has no such lock.
bool lock_undo_log_handle(int handle);

// Who holds the log now, or nothing when it is free (or not there).
std::optional<UndoLogHolder> undo_log_holder(const QString &path);

// "This run is still going on (pid 4711): stop it first", or what an undo holding it means.
LogEvent undo_log_busy_event(const UndoLogHolder &holder);
