// The Recovery menu's run history: the list of runs, the undo of one, and its steps as a list.
#include "dialogs/export_target_dialog.h"
#include "dialogs/preview_export.h"
#include "controllers/undo_ui_controller.h"
#include "dialogs/run_history_dialog.h"
#include "controllers/window_host.h"
#include "dialogs/file_dialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

// _history_dialog is a QPointer, so it becomes null by itself when the closed dialog is deleted.
// The test below is therefore enough to tell an open dialog from none, and a second call brings
// the open one forward instead of making another.
void UndoUIController::show_run_history()
{
    if (_history_dialog) {
        _history_dialog->raise();
        _history_dialog->activateWindow();
        return;
    }
    auto *dialog = new RunHistoryDialog(host.dialog_parent(), _undo_dirname, _undo_prefix);
    // Closing has to delete the dialog, not just hide it: a hidden one would keep the pointer set,
    // and later calls would raise a window that is not shown.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The window shows the undo's progress; the list stays open and shows the run's new state once
    // the undo has ended.
    connect(dialog, &RunHistoryDialog::undo_requested, this, [this](const QString &path) { undo_log(path); });
    connect(dialog, &RunHistoryDialog::steps_requested, this, &UndoUIController::_show_run_steps);
    connect(dialog, &RunHistoryDialog::open_folder_requested, this, &UndoUIController::open_undo_log_dir);
    _history_dialog = dialog;
    dialog->show();
}

void UndoUIController::_show_run_steps(const QString &log_path)
{
    // While the history dialog is open it is the parent, so Qt deletes the steps window along with
    // it.
    auto *dialog = new RunStepsDialog(
        _history_dialog ? static_cast<QWidget *>(_history_dialog.data()) : host.dialog_parent(), log_path);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda may hold the raw pointer because the dialog is also the sender: the connection
    // ends when the dialog is deleted.
    connect(dialog, &RunStepsDialog::save_requested, this, [this, dialog] { _save_run_steps(*dialog); });
    dialog->show();
}

void UndoUIController::_save_run_steps(RunStepsDialog &dialog)
{
    const QString folder = dialog.folder().isEmpty() ? QDir::homePath() : dialog.folder();
    const std::optional<PreviewExportTarget> chosen
        = ask_export_target(host.file_dialogs(), &dialog, folder, QStringLiteral("run_steps"));
    if (!chosen)
        return;
    const PreviewExportTarget &target = *chosen;
    // An empty string counts as success; anything else is shown as the reason, and the steps
    // dialog stays open for another try.
    const QString error
        = write_preview_export(target.path, preview_export_bytes(dialog.rows(), {}, target.format));
    if (!error.isEmpty()) {
        QMessageBox::warning(&dialog, QCoreApplication::translate("UndoUiController", "Warning"),
            QCoreApplication::translate("UndoUiController", "Failed to save: %1").arg(error));
        return;
    }
    host.show_status(
        QCoreApplication::translate("UndoUiController", "Saved: %1").arg(QFileInfo(target.path).fileName()),
        5000);
}

RunHistoryDialog *UndoUIController::run_history_dialog() const
{
    return _history_dialog.data();
}
