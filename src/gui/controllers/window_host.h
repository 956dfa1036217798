#pragma once

#include "records/app_types.h"
#include "controllers/window_phase.h"

#include <QString>

class FileDialogs;
class QWidget;

// The interaction state of the window that the operation flows read and change: its phase (which
// decides every control's state) and the steps of the last rename.
struct OperationState {
    Phase phase = Phase::Idle;
    ActionList last_rename_actions;
    // How many files the rename in progress (or the last one) set out to give a new name.
    int planned_renames = 0;
    // Of those, the sidecars that follow their photo or video.
    int planned_sidecar_renames = 0;
    QString last_undo_log_path;
    // The first file a failed rename stumbled on ("IMG_0105.JPG") and why, as its error said:
    // "missing", "changed" or "failed" (with `failure` holding the system's reason).
    QString failed_file;
    QString failed_why;
    QString failure;
    // The renames a failed run's automatic rollback took back, or -1 when none ran.
    int rolled_back_renames = -1;
    // Names the undo in progress gives back, when known (0: not known).
    int undo_restores = 0;
    // Files a stopped rename left with their old names (to preview again).
    int files_left = 0;
    // Which run the undo in progress takes back, in words ("the run of ... in ... (n steps)");
    // empty when it is not known.
    QString undo_run;
    // The window was closed while a worker ran: it closes once that worker's thread has ended, and
    // asks nothing more of the user.
    bool close_when_worker_ends = false;
};

// What the controllers need of the window besides its panels. The window implements it; the
// controllers never see the window itself.
class WindowHost
{
public:
    virtual ~WindowHost() = default;

    // The parent of message boxes and dialogs.
    virtual QWidget *dialog_parent() = 0;
    virtual const FileDialogs &file_dialogs() const = 0;
    // Moves the window to `phase` and sets every control's state from it.
    virtual void set_phase(Phase phase) = 0;
    virtual void show_status(const QString &text, int timeout_ms) = 0;
    virtual bool open_folder_in_file_manager(const QString &folder) = 0;
    // An undo of a log may start now (no run, no undo, no rename awaiting its confirmation).
    virtual bool can_start_undo_from_log() const = 0;
    // Opens a log session with `title` and starts an undo worker on the log.
    virtual void start_undo_from_log(const QString &title, const QString &log_path, const QString &run) = 0;
};
