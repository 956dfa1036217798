// The window's side of the settings file: a changed setting is written at once (and once more at
// close), and the preview it no longer matches is dropped.
#include "window/main_window.h"

#include "panels/rename_settings_panel.h"

#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "presentation/ui_palette.h"

#include <QCoreApplication>

void MainWindow::invalidate_preview()
{
    // A preview the change throws away is not dropped silently.
    if (m_state.phase == Phase::Previewed || !m_preview->rows().isEmpty()) {
        show_status(QCoreApplication::translate("MainWindow", "Settings changed: preview again"), 8000);
        m_log->set_progress_bar_theme(QString::fromLatin1(UI_COLOR_ACTION_RENAME));
        m_log->update_progress(0);
    }
    m_preview_plan.reset();
    m_preview->clear_preview_rows();
    m_plan_summary = PlanSummary();
    m_settings_panel->set_index_warning({});
    m_file_list->set_preview_note({});
    // A rename awaiting its confirmation stays so: only the preview is gone.
    set_phase(m_state.phase == Phase::Previewed ? Phase::Idle : m_state.phase);
}

void MainWindow::note_setting_changed()
{
    m_config_dirty = true;
    write_app_config();
}

void MainWindow::write_app_config()
{
    // A failed write is ignored: the settings stay in use and are written again at the next change.
    save_app_config(settings_to_config(m_app_config, m_settings));
}
