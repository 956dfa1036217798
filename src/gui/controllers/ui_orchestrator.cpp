#include "controllers/ui_orchestrator.h"

#include "window/media_renamer_app.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

namespace {

const QString SEPARATOR = QString(40, u'=');

} // namespace

UIOperationOrchestrator::UIOperationOrchestrator(MediaRenamerApp &app)
    : QObject(&app)
    , app(app)
{
}

void UIOperationOrchestrator::write_closing_lines(const QString &last_line)
{
    app.append_log_direct(QString());
    app.append_log_direct(SEPARATOR);
    app.append_log_direct(last_line);
}

void UIOperationOrchestrator::enable_undo_when_steps_recorded()
{
    if (app.cancel_btn)
        app.cancel_btn->setEnabled(!app.last_rename_actions.isEmpty());
}

bool UIOperationOrchestrator::dialogs_allowed() const
{
    // A window that is closing once its worker ends asks nothing more of the user.
    return !app._close_when_worker_ends;
}

void UIOperationOrchestrator::on_preview_finished(bool success, const QString &)
{
    const bool stopped = !success && app.stop_requested;
    app.preview_valid = success && !app.preview_data.isEmpty();
    app.rename_confirmed = false;
    app.rename_pending_confirm = false;
    app.stop_requested = false;
    app.set_buttons_enabled(true);
    if (stopped) {
        app.statusBar()->showMessage(QStringLiteral("Preview stopped"), 5000);
        write_closing_lines(QStringLiteral("Preview stopped"));
    } else if (success) {
        app.statusBar()->showMessage(QStringLiteral("Preview ready"), 5000);
    } else {
        app.statusBar()->showMessage(QStringLiteral("Preview failed"), 8000);
        if (dialogs_allowed())
            QMessageBox::warning(&app, QStringLiteral("Warning"),
                QStringLiteral("Preview failed. Please check the logs for details."));
    }
    app.append_log_session_end();
}

void UIOperationOrchestrator::on_finished(bool success, const QString &message)
{
    const bool stopped = !success && app.stop_requested;
    app.preview_valid = false;
    app.rename_confirmed = false;
    app.rename_pending_confirm = !app.last_rename_actions.isEmpty();
    app.stop_requested = false;
    app.set_buttons_enabled(true);
    app.statusBar()->showMessage(
        stopped ? QStringLiteral("Stopped. Completed renames were kept.") : message, 8000);
    if (stopped) {
        write_closing_lines(QStringLiteral("Stopped: kept %1 completed renames").arg(app.last_rename_actions.size()));
        app.append_log_session_end();
        enable_undo_when_steps_recorded();
        return;
    }
    if (success) {
        write_closing_lines(QStringLiteral("Completed."));
        if (dialogs_allowed())
            QMessageBox::information(&app, QStringLiteral("Done"), QStringLiteral("Processing completed."));
    } else {
        write_closing_lines(QStringLiteral("Failed."));
        if (dialogs_allowed())
            QMessageBox::warning(&app, QStringLiteral("Warning"),
                QStringLiteral("An error occurred during processing. Please check the logs."));
    }
    app.append_log_session_end();
    enable_undo_when_steps_recorded();
}

void UIOperationOrchestrator::on_undo_finished(bool success, const QString &message)
{
    const bool stopped = !success && app.stop_requested;
    app.undo_in_progress = false;
    app.preview_valid = false;
    if (success) {
        app.last_rename_actions.clear();
        app.last_undo_log_path.clear();
    }
    app.rename_confirmed = false;
    app.rename_pending_confirm = false;
    app.stop_requested = false;
    app.set_buttons_enabled(true);
    app.statusBar()->showMessage(stopped ? QStringLiteral("Recovery stopped") : message, stopped ? 5000 : 8000);
    if (stopped) {
        write_closing_lines(QStringLiteral("Recovery stopped"));
        enable_undo_when_steps_recorded();
    } else if (success) {
        write_closing_lines(QStringLiteral("Recovery completed."));
        if (app.cancel_btn)
            app.cancel_btn->setEnabled(false);
        if (dialogs_allowed())
            QMessageBox::information(&app, QStringLiteral("Done"), QStringLiteral("Recovery completed."));
    } else {
        write_closing_lines(QStringLiteral("Recovery failed or cancelled."));
        enable_undo_when_steps_recorded();
        if (dialogs_allowed())
            QMessageBox::warning(&app, QStringLiteral("Warning"),
                QStringLiteral("Recovery failed or was cancelled. Please check the logs."));
    }
    app.append_log_session_end();
}
