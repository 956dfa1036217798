#include "controllers/ui_orchestrator.h"

#include "window/media_renamer_app.h"

UIOperationOrchestrator::UIOperationOrchestrator(MediaRenamerApp &app)
    : QObject(&app)
    , app(app)
{
}

// The runs themselves arrive with the rename worker; until then no worker ever reports.
void UIOperationOrchestrator::on_preview_finished(bool, const QString &) { }
void UIOperationOrchestrator::on_finished(bool, const QString &) { }
void UIOperationOrchestrator::on_undo_finished(bool, const QString &) { }
