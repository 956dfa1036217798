// The window's selection: the folder and file dialogs, the paged file list and its keys, and the
// input paths and format filter handed to a worker run.
#include "window/main_window.h"

#include "panels/file_list_panel.h"
#include "panels/file_list_worker.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "presentation/ui_palette.h"

#include "selection/file_list_scanner.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// Every supported extension in both letter cases: some dialogs match the patterns exactly.
const QString MEDIA_FILE_DIALOG_FILTER
    = QCoreApplication::translate("MainWindow", "Media Files (%1);;All Files (*)")
          .arg(media_dialog_patterns());

// The unfiltered list can only be empty because nothing in it is supported. With a filter set, the
// message points to the filter, since other files may still be there.
QString empty_list_hint(FormatFilter format_filter)
{
    return format_filter == FormatFilter::All
        ? QCoreApplication::translate("MainWindow", "(No supported media files found)")
        : QCoreApplication::translate("MainWindow", "(No files match the current filter)");
}

// The suffix stays empty for the unfiltered list, so the first line then reads "Selected folder:"
// with nothing added.
QString folder_header(const QString &folder, FormatFilter format_filter)
{
    QString suffix;
    if (format_filter == FormatFilter::Photo)
        suffix = QCoreApplication::translate("MainWindow", " (Photos only)");
    else if (format_filter == FormatFilter::Video)
        suffix = QCoreApplication::translate("MainWindow", " (Videos only)");
    // Both values go in with one arg() call, which replaces the markers in a single pass. A folder
    // whose own name contains "%1" is therefore shown as it is, which two chained calls would not
    // ensure.
    return QCoreApplication::translate("MainWindow", "Selected folder%1:\n%2").arg(suffix, folder);
}

bool is_existing_folder(const QString &path)
{
    // A path that does not exist gives false here, so a selected folder that has since been
    // removed is no longer treated as a folder.
    return QFileInfo(path).isDir();
}

// The selection's folder: the selected folder, or the folder of the first selected file.
QString selection_folder_of(const QStringList &paths)
{
    // Without a selection the result is an empty string, and the file dialog is then asked to open
    // without a start folder.
    if (paths.isEmpty())
        return {};
    const QFileInfo first(paths.first());
    // A folder stands for itself and a file for its parent: "/a/b" as a folder gives "/a/b", while
    // "/a/b/c.jpg" gives "/a/b".
    return first.isDir() ? first.absoluteFilePath() : first.absolutePath();
}

// Paints what was just shown (busy indicator, placeholder) before the work starts; a second click
// is not taken in the middle of a selection.
void paint_now()
{
    // Only mouse and keyboard input is held back. Timers and queued signals still run inside this
    // call, so callers must expect an older request's callback to fire here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void MainWindow::select_folder()
{
    const QString folder
        = m_dialogs.ask_folder(QCoreApplication::translate("MainWindow", "Select a folder to process"));
    // An empty answer means the dialog was cancelled; the earlier selection and its preview stay
    // untouched.
    if (folder.isEmpty())
        return;
    // cleanPath() drops a trailing slash first, because fileName() of "/photos/trip/" is empty
    // while that of "/photos/trip" is "trip".
    const QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    apply_selection({ folder }, QCoreApplication::translate("MainWindow", "Selected folder: %1").arg(name));
}

void MainWindow::select_files()
{
    // More files are usually picked beside the ones already chosen.
    const QStringList files = m_dialogs.ask_open_files(QCoreApplication::translate("MainWindow", "Select media files"),
        selection_folder_of(m_selected_paths), MEDIA_FILE_DIALOG_FILTER);
    if (files.isEmpty())
        return;
    apply_selection(
        files, QCoreApplication::translate("MainWindow", "Selected %n files", nullptr, int(files.size())));
}

// Both dialogs end here. The paths are stored first because the refresh reads them from the
// member. The refresh only starts the listing and returns before the list is filled, so the
// loading state set here lasts until the matching result arrives.
void MainWindow::apply_selection(const QStringList &paths, const QString &status_text)
{
    m_selected_paths = paths;
    m_file_list->set_loading(true);
    paint_now();
    refresh_file_list_from_selection();
    show_status(status_text, 5000);
    reset_after_selection();
}

// The plan, the preview rows, the last rename actions and the undo log path all belong to the
// earlier paths. They are dropped together, so that nothing from the old selection can be started
// or undone against the new one.
void MainWindow::reset_after_selection()
{
    m_preview->set_selection_folder(selection_folder_of(m_selected_paths));
    m_preview_plan.reset();
    m_state.last_rename_actions.clear();
    m_state.last_undo_log_path.clear();
    m_preview->clear_preview_rows();
    set_phase(Phase::Idle);
    m_log->set_progress_bar_theme(QString::fromLatin1(UI_COLOR_ACTION_RENAME));
    m_log->update_progress(0);
}

// A single folder is handed on as it is, with no filter applied here. Picked files are filtered by
// the format shown in the list at the moment of the call, so the result can be empty although
// files are selected.
QStringList MainWindow::worker_input_paths() const
{
    if (m_selected_paths.isEmpty())
        return {};
    if (m_selected_paths.size() == 1 && is_existing_folder(m_selected_paths.first()))
        return m_selected_paths;
    return filter_files_by_format(m_selected_paths, m_file_list->format_filter());
}

// A folder is scanned by a worker thread, while picked files only need filtering and their names,
// which a zero timer does on the window's own thread. Both ways take a new request number, and a
// result whose number is no longer current is dropped.
void MainWindow::refresh_file_list_from_selection()
{
    if (m_selected_paths.isEmpty())
        return;
    const FormatFilter format_filter = m_file_list->format_filter();
    const QString hint = empty_list_hint(format_filter);
    if (m_selected_paths.size() == 1 && is_existing_folder(m_selected_paths.first())) {
        const QString folder = m_selected_paths.first();
        start_file_list_worker(folder, format_filter, folder_header(folder, format_filter), hint);
        return;
    }

    m_file_list->set_loading(true);
    paint_now();
    // If the filter changes twice quickly, the requests get, say, 7 and 8. When 7 comes to show
    // its result it finds 8 in the member and leaves the list alone.
    const int request_id = ++m_file_list_request_id;
    // This only asks the scan to stop. It may still deliver a result afterwards, which the request
    // number then turns away.
    if (m_file_list_worker && m_file_list_worker->isRunning())
        m_file_list_worker->requestInterruption();
    // The callback works on this copy, so a selection made before it runs cannot change the list
    // under it.
    const QStringList paths = m_selected_paths;
    m_file_list->set_content(QCoreApplication::translate("MainWindow", "Selected %n files:\n\n(Loading...)",
                                 nullptr, int(paths.size())),
        {});
    paint_now();

    // The zero timer lets the event loop run before the names are gathered. With the window as
    // context, the callback is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this, request_id, paths, format_filter, hint] {
        if (request_id != m_file_list_request_id)
            return;
        const QStringList kept = filter_files_by_format(paths, format_filter);
        // With a filter both counts are shown: ten picked files of which six are kept read
        // "Selected 10 files (6 after filter):".
        const QString header = format_filter == FormatFilter::All
            ? QCoreApplication::translate("MainWindow", "Selected %n files:", nullptr, int(paths.size()))
            : QCoreApplication::translate(
                "MainWindow", "Selected %n files (%1 after filter):", nullptr, int(paths.size()))
                  .arg(kept.size());
        QStringList entries;
        entries.reserve(kept.size());
        for (const QString &path : kept)
            entries.append(QFileInfo(path).fileName());
        if (request_id != m_file_list_request_id)
            return;
        // With no entries the hint becomes part of the header text, two lines below it, and the
        // list itself stays empty.
        if (entries.isEmpty())
            m_file_list->set_content(header + QStringLiteral("\n\n") + hint, {});
        else
            m_file_list->set_content(header, entries);
        // Only the current request ends the loading state. A replaced one has returned above and
        // leaves it to its successor.
        m_file_list->set_loading(false);
    });
}

void MainWindow::start_file_list_worker(
    const QString &folder, FormatFilter format_filter, const QString &header, const QString &empty_hint)
{
    // The number is raised before paint_now() below, so an older callback that fires during the
    // painting already sees itself as replaced.
    const int request_id = ++m_file_list_request_id;
    if (m_file_list_worker && m_file_list_worker->isRunning())
        m_file_list_worker->requestInterruption();

    m_file_list->set_loading(true);
    m_file_list->set_content(
        header + QStringLiteral("\n\n") + QCoreApplication::translate("MainWindow", "(Loading...)"), {});
    paint_now();

    // Parented to the window so that closing it can stop and wait for every scan still running;
    // each scan removes itself once its thread has ended.
    auto *scan = new FileListWorker(folder, format_filter, header, empty_hint, request_id, this);
    connect(scan, &FileListWorker::result_ready, this, &MainWindow::on_file_list_worker_result);
    connect(scan, &QThread::finished, this, [this, scan] {
        // A newer scan may have taken the member by the time this thread ends, so it is cleared
        // only if it still points to this one.
        if (m_file_list_worker == scan)
            m_file_list_worker = nullptr;
        scan->deleteLater();
    });
    m_file_list_worker = scan;
    QTimer::singleShot(0, this, [this, scan, request_id] {
        // A scan replaced before it started never runs (an interruption request cannot reach it yet).
        if (request_id != m_file_list_request_id) {
            // Picked files raise the request number without storing a new worker, so the member
            // can still point to this scan and must be cleared before the object goes.
            if (m_file_list_worker == scan)
                m_file_list_worker = nullptr;
            scan->deleteLater();
            return;
        }
        scan->start();
    });
}

void MainWindow::on_file_list_worker_result(
    const QString &header, const QStringList &entries, const QString &empty_hint, int request_id)
{
    // The check comes before the loading state is touched; otherwise a late result would end the
    // loading state of the scan that replaced it.
    if (request_id != m_file_list_request_id)
        return;
    m_file_list->set_loading(false);
    if (entries.isEmpty())
        m_file_list->set_content(header + QStringLiteral("\n\n") + empty_hint, {});
    else
        m_file_list->set_content(header, entries);
}

void MainWindow::on_format_filter_changed(int index)
{
    // A combo box reports -1 when nothing is selected; that is stored as 0, the first entry.
    m_settings.format_filter_index = std::max(0, index);
    // Without a selection the refresh returns at once, yet the preview is still dropped and the
    // new filter still saved.
    refresh_file_list_from_selection();
    invalidate_preview();
    note_setting_changed();
}
