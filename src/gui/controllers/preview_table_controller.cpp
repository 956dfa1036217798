#include "controllers/preview_table_controller.h"

#include "window/media_renamer_app.h"

PreviewTableController::PreviewTableController(MediaRenamerApp &app)
    : QObject(&app)
    , app(app)
{
}

// The tables are filled by the preview run, which arrives with the rename worker; until then
// nothing reaches them and these do nothing.
void PreviewTableController::display_preview(const PreviewRows &) { }
void PreviewTableController::clear_preview_rows() { }
void PreviewTableController::apply_preview_fixed_line_height() { }
void PreviewTableController::sync_preview_tables_header_height() { }
void PreviewTableController::on_preview_left_scroll_changed(int) { }
void PreviewTableController::on_preview_right_scroll_changed(int) { }
void PreviewTableController::on_preview_left_selection_changed() { }
void PreviewTableController::on_preview_right_selection_changed() { }
void PreviewTableController::open_preview_row_details(int) { }
void PreviewTableController::open_preview_row_diff(int) { }
void PreviewTableController::show_preview_context_menu(const QString &, const QPoint &) { }
