// The window's operations: preview, rename, confirm, undo and stop, and their worker's reports.
#include "window/media_renamer_app.h"

#include "controllers/ui_orchestrator.h"

void MediaRenamerApp::show_preview() { }
// Passes the worker's outcome on unchanged; all handling of success or failure happens in the
// orchestrator. The pointer is used without a null check, so ui_orchestrator must be created
// before a worker can report.
void MediaRenamerApp::on_preview_finished(bool success, const QString &message)
{
    ui_orchestrator->on_preview_finished(success, message);
}
void MediaRenamerApp::start_processing() { }
void MediaRenamerApp::on_rename_action(const QString &, const QString &) { }
void MediaRenamerApp::on_undo_log_ready(const QString &) { }
void MediaRenamerApp::on_worker_rollback_performed(bool, const QString &) { }
// Same hand-over as on_preview_finished, for the other finish report: no window state changes here
// before the orchestrator gets it.
void MediaRenamerApp::on_finished(bool success, const QString &message)
{
    ui_orchestrator->on_finished(success, message);
}
void MediaRenamerApp::on_confirm_click() { }
void MediaRenamerApp::cancel_operation() { }
void MediaRenamerApp::stop_processing() { }
void MediaRenamerApp::start_undo_worker(const ActionList &) { }
