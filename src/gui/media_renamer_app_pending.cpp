// Window operations whose behaviour arrives with later work (file selection and listing, the
// operations and their worker, settings, information dialogs). Until then each one does nothing
// visible, so no control pretends to work.
#include "media_renamer_app.h"

#include "rules.h"
#include "ui_orchestrator.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

// Preview, rename and undo runs.
void MediaRenamerApp::show_preview() { }
void MediaRenamerApp::on_preview_finished(bool success, const QString &message)
{
    ui_orchestrator->on_preview_finished(success, message);
}
void MediaRenamerApp::start_processing() { }
void MediaRenamerApp::on_rename_action(const QString &, const QString &) { }
void MediaRenamerApp::on_undo_log_ready(const QString &) { }
void MediaRenamerApp::on_worker_rollback_performed(bool, const QString &) { }
void MediaRenamerApp::on_finished(bool success, const QString &message)
{
    ui_orchestrator->on_finished(success, message);
}
void MediaRenamerApp::on_confirm_click() { }
void MediaRenamerApp::cancel_operation() { }
void MediaRenamerApp::stop_processing() { }
void MediaRenamerApp::start_undo_worker(const ActionList &) { }
void MediaRenamerApp::download_preview_list() { }

// Selection and the file list.
void MediaRenamerApp::select_folder() { }
void MediaRenamerApp::select_files() { }
void MediaRenamerApp::on_format_filter_changed(int) { }
void MediaRenamerApp::set_file_list_page(int) { }
void MediaRenamerApp::_tick_file_list_loading_icon() { }

bool MediaRenamerApp::eventFilter(QObject *watched, QEvent *event)
{
    return QMainWindow::eventFilter(watched, event);
}

// Settings. Until the settings file is read, the controls show the window's initial values.
void MediaRenamerApp::apply_app_config_to_ui()
{
    _config_applying = true;
    if (rename_template_combo) {
        const QString current = ren_media_normalize_template_id(naming_template_id);
        rename_template_combo->clear();
        rename_template_combo->addItems(ren_media_get_allowed_template_ids());
        const int index = rename_template_combo->findText(current);
        rename_template_combo->setCurrentIndex(index >= 0 ? index : 0);
    }
    _config_applying = false;
}
void MediaRenamerApp::on_daily_index_digits_changed(int) { }
void MediaRenamerApp::on_naming_template_changed(const QString &) { }
void MediaRenamerApp::on_tz_offset_changed(double) { }

// Information dialogs.
void MediaRenamerApp::show_about() { }
void MediaRenamerApp::show_release_notes() { }
void MediaRenamerApp::show_compliance() { }
void MediaRenamerApp::show_supported_media_formats() { }
void MediaRenamerApp::show_exiftool_setup() { }
