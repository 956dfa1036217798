#include "controllers/undo_ui_controller.h"

#include "window/media_renamer_app.h"

UndoUIController::UndoUIController(MediaRenamerApp &app, const QString &undo_log_dirname,
    const QString &undo_log_prefix)
    : QObject(&app)
    , app(app)
    , dirname(undo_log_dirname)
    , prefix(undo_log_prefix)
{
}

// The recovery actions arrive with the undo-log work; until then the menu entries do nothing.
QString UndoUIController::find_latest_undo_log_path() const { return QString(); }
void UndoUIController::open_undo_log_dir() { }
void UndoUIController::export_latest_undo_log() { }
void UndoUIController::undo_from_log_file() { }
