// Selections that arrive without the dialogs: folders and files dropped on the window, and the
// paths given on the command line.
#include "window/main_window.h"

#include "panels/file_list_panel.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {

// The local paths of a drop, or nothing when any dropped item is not a local file or folder.
QStringList dropped_local_paths(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl &url : mime->urls()) {
        if (!url.isLocalFile())
            return {};
        paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace

bool MainWindow::select_paths(const QStringList &paths)
{
    if (paths.isEmpty())
        return false;
    QStringList absolute;
    int folders = 0;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.exists()) {
            show_status(QCoreApplication::translate("MainWindow", "Not found: %1").arg(path), 8000);
            return false;
        }
        if (info.isDir())
            ++folders;
        absolute.append(QDir::cleanPath(info.absoluteFilePath()));
    }
    if (folders == 0) {
        apply_selection(absolute,
            QCoreApplication::translate("MainWindow", "Selected %n files", nullptr, int(absolute.size())));
        return true;
    }
    if (folders == 1 && absolute.size() == 1) {
        apply_selection(absolute,
            QCoreApplication::translate("MainWindow", "Selected folder: %1")
                .arg(QFileInfo(absolute.first()).fileName()));
        return true;
    }
    show_status(QCoreApplication::translate("MainWindow", "Select one folder, or one or more files"), 8000);
    return false;
}

bool MainWindow::accepts_dropped_selection() const
{
    return m_file_list->folder_button()->isEnabled() && m_file_list->files_button()->isEnabled();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (accepts_dropped_selection() && !dropped_local_paths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QStringList paths = dropped_local_paths(event->mimeData());
    if (!accepts_dropped_selection() || paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The selection runs after the drop has returned, so the application it came from is not held up.
    QTimer::singleShot(0, this, [this, paths] {
        if (accepts_dropped_selection())
            select_paths(paths);
    });
}
