// The window's selection: the folder and file dialogs, the paged file list and its keys, and the
// input paths and format filter handed to a worker run.
#include "window/media_renamer_app.h"

#include <QMainWindow>

void MediaRenamerApp::select_folder() { }
void MediaRenamerApp::select_files() { }
void MediaRenamerApp::_apply_selection(const QStringList &, const QString &) { }
void MediaRenamerApp::_reset_after_selection() { }
QString MediaRenamerApp::get_active_format_filter() const { return QStringLiteral("all"); }
QStringList MediaRenamerApp::get_worker_input_paths() const { return {}; }
void MediaRenamerApp::on_format_filter_changed(int) { }
void MediaRenamerApp::set_file_list_page(int) { }
void MediaRenamerApp::_tick_file_list_loading_icon() { }

bool MediaRenamerApp::eventFilter(QObject *watched, QEvent *event)
{
    return QMainWindow::eventFilter(watched, event);
}
