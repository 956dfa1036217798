// The window's selection: the folder and file dialogs, the paged file list and its keys, and the
// input paths and format filter handed to a worker run.
#include "window/media_renamer_app.h"

#include "selection/file_list_scanner.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

// Every supported extension in both letter cases: some dialogs match the patterns exactly.
const QString MEDIA_FILE_DIALOG_FILTER
    = QStringLiteral("Media Files (%1);;All Files (*)").arg(media_dialog_patterns());

QString empty_list_hint(const QString &format_filter)
{
    return format_filter == QStringLiteral("all") ? QStringLiteral("(No supported media files found)")
                                                  : QStringLiteral("(No files match the current filter)");
}

// The suffix depends on the same filter keys that get_active_format_filter returns; any other key,
// "all" included, leaves it empty and the header reads "Selected folder:".
QString folder_header(const QString &folder, const QString &format_filter)
{
    QString suffix;
    if (format_filter == QStringLiteral("photo"))
        suffix = QStringLiteral(" (Photos only) ");
    else if (format_filter == QStringLiteral("video"))
        suffix = QStringLiteral(" (Videos only) ");
    // Both values go into one arg call, which replaces the markers in a single pass. With chained
    // calls, a folder whose name contains "%1" or "%2" could have that text replaced as well.
    return QStringLiteral("Selected folder%1:\n%2").arg(suffix, folder);
}

bool is_existing_folder(const QString &path)
{
    return QFileInfo(path).isDir();
}

// Paints what was just shown (busy indicator, placeholder) before the work starts; a second click
// is not taken in the middle of a selection.
void paint_now()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// An empty answer means the dialog was cancelled, and returning here keeps the earlier selection,
// preview and file list as they were.
void MediaRenamerApp::select_folder()
{
    const QString folder = ask_folder(QStringLiteral("Select a folder to process"));
    if (folder.isEmpty())
        return;
    // cleanPath drops a trailing slash, after which fileName would find nothing: "/media/trip/"
    // becomes "/media/trip" and gives "trip". For a root folder the name stays empty.
    const QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    _apply_selection({ folder }, QStringLiteral("Selected folder: %1").arg(name));
}

void MediaRenamerApp::select_files()
{
    const QStringList files
        = ask_open_files(QStringLiteral("Select media files"), QString(), MEDIA_FILE_DIALOG_FILTER);
    if (files.isEmpty())
        return;
    _apply_selection(files, QStringLiteral("Selected %1 files").arg(files.size()));
}

// Common end of both selection dialogs. The paths are stored first because
// refresh_file_list_from_selection reads them from the member, and the busy indicator is painted
// before any listing begins. The listing itself finishes later, so this returns while entries may
// still be loading.
void MediaRenamerApp::_apply_selection(const QStringList &paths, const QString &status_text)
{
    selected_paths = paths;
    set_file_list_loading(true);
    paint_now();
    refresh_file_list_from_selection();
    statusBar()->showMessage(status_text, 5000);
    _reset_after_selection();
}

// Drops what belonged to the previous selection: preview rows and records, the plan cache, the
// last rename's actions and its undo log path. The flags are cleared before set_buttons_enabled
// runs, so the controls are never decided on the old selection's state.
void MediaRenamerApp::_reset_after_selection()
{
    preview_data.clear();
    preview_records.clear();
    preview_valid = false;
    _preview_plan_cache.reset();
    last_rename_actions.clear();
    last_undo_log_path.clear();
    undo_in_progress = false;
    rename_confirmed = false;
    rename_pending_confirm = false;
    if (cancel_btn)
        cancel_btn->setEnabled(false);
    if (confirm_btn)
        confirm_btn->setEnabled(false);
    set_buttons_enabled(true);
    clear_preview_rows();
    if (progress_bar) {
        set_progress_bar_theme(rename_progress_color);
        progress_bar->setValue(0);
    }
}

QString MediaRenamerApp::get_active_format_filter() const
{
    if (!format_combo)
        return QStringLiteral("all");
    // The choice goes by position, not by label, so the combo's entries must keep the order all,
    // photo, video. The default branch also covers -1, which Qt gives when nothing is selected.
    switch (format_combo->currentIndex()) {
    case 1:
        return QStringLiteral("photo");
    case 2:
        return QStringLiteral("video");
    default:
        return QStringLiteral("all");
    }
}

QStringList MediaRenamerApp::get_worker_input_paths() const
{
    if (selected_paths.isEmpty())
        return {};
    // A single folder is handed over as it stands, without the format filter; only a list of files
    // is filtered here.
    if (selected_paths.size() == 1 && is_existing_folder(selected_paths.first()))
        return selected_paths;
    return filter_files_by_format(selected_paths, get_active_format_filter());
}

// Takes one of two routes. A single folder is scanned by a worker thread; a list of files is
// filtered on the window's own thread in a deferred call. Both raise _file_list_request_id, so
// whichever request came last is the one whose result is shown.
void MediaRenamerApp::refresh_file_list_from_selection()
{
    if (selected_paths.isEmpty())
        return;
    const QString format_filter = get_active_format_filter();
    const QString hint = empty_list_hint(format_filter);
    if (selected_paths.size() == 1 && is_existing_folder(selected_paths.first())) {
        const QString folder = selected_paths.first();
        start_file_list_worker(folder, format_filter, folder_header(folder, format_filter), hint);
        return;
    }

    set_file_list_loading(true);
    paint_now();
    // Raising the id makes earlier requests stale, whether they are scans or deferred calls. The
    // interruption below is only a request to the thread; it is the id that keeps a late result
    // off the screen.
    const int request_id = ++_file_list_request_id;
    if (_file_list_worker && _file_list_worker->isRunning())
        _file_list_worker->requestInterruption();
    // The deferred call works on this copy, so its header count and its entries come from the same
    // selection.
    const QStringList paths = selected_paths;
    set_file_list_content(QStringLiteral("Selected %1 files:\n\n(Loading...)").arg(paths.size()), {});
    paint_now();

    // A zero timer runs on the next event-loop pass, after the placeholder has been shown. With
    // the window as context object, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this, request_id, paths, format_filter, hint] {
        if (request_id != _file_list_request_id)
            return;
        const QStringList kept = filter_files_by_format(paths, format_filter);
        // The count before the filter is kept in view: 10 selected files of which 4 are photos
        // give "Selected 10 files (4 after filter):".
        const QString header = format_filter == QStringLiteral("all")
            ? QStringLiteral("Selected %1 files:").arg(paths.size())
            : QStringLiteral("Selected %1 files (%2 after filter):").arg(paths.size()).arg(kept.size());
        QStringList entries;
        entries.reserve(kept.size());
        for (const QString &path : kept)
            entries.append(QFileInfo(path).fileName());
        if (request_id != _file_list_request_id)
            return;
        if (entries.isEmpty())
            set_file_list_content(header + QStringLiteral("\n\n") + hint, {});
        else
            set_file_list_content(header, entries);
        // Reached by the newest request alone; a stale one returns earlier and leaves the
        // indicator on for its successor.
        set_file_list_loading(false);
    });
}

void MediaRenamerApp::start_file_list_worker(
    const QString &folder, const QString &format_filter, const QString &header, const QString &empty_hint)
{
    const int request_id = ++_file_list_request_id;
    if (_file_list_worker && _file_list_worker->isRunning())
        _file_list_worker->requestInterruption();

    set_file_list_loading(true);
    set_file_list_content(header + QStringLiteral("\n\n(正在加载...)"), {});
    paint_now();

    // Parented to the window so that closing it can stop and wait for every scan still running;
    // each scan removes itself once its thread has ended.
    auto *scan = new FileListWorker(folder, format_filter, header, empty_hint, request_id, this);
    connect(scan, &FileListWorker::result_ready, this, &MediaRenamerApp::on_file_list_worker_result);
    connect(scan, &QThread::finished, this, [this, scan] {
        // A newer scan may already hold the pointer when an older one ends, so it is cleared only
        // if it still refers to this scan. Clearing it also keeps later isRunning calls away from
        // an object about to be deleted.
        if (_file_list_worker == scan)
            _file_list_worker = nullptr;
        scan->deleteLater();
    });
    _file_list_worker = scan;
    QTimer::singleShot(0, this, [this, scan, request_id] {
        // A scan replaced before it started never runs (an interruption request cannot reach it yet).
        if (request_id != _file_list_request_id) {
            if (_file_list_worker == scan)
                _file_list_worker = nullptr;
            // The finished signal, which normally triggers the deletion, never comes from a thread
            // that was not started, so the scan is deleted here.
            scan->deleteLater();
            return;
        }
        scan->start();
    });
}

// A scan can deliver its result after a newer request has begun. The id it was created with is
// compared first, and a stale result changes neither the list nor the busy indicator.
void MediaRenamerApp::on_file_list_worker_result(
    const QString &header, const QStringList &entries, const QString &empty_hint, int request_id)
{
    if (request_id != _file_list_request_id)
        return;
    set_file_list_loading(false);
    if (entries.isEmpty())
        set_file_list_content(header + QStringLiteral("\n\n") + empty_hint, {});
    else
        set_file_list_content(header, entries);
}

// The index is ignored because the refresh reads the combo through get_active_format_filter, as
// get_worker_input_paths does. Without a selection the refresh does nothing, but the preview is
// still invalidated and the setting noted.
void MediaRenamerApp::on_format_filter_changed(int)
{
    refresh_file_list_from_selection();
    _invalidate_preview();
    set_buttons_enabled(true);
    _note_setting_changed();
}

void MediaRenamerApp::set_file_list_content(const QString &header, const QStringList &entries)
{
    file_list_header = header;
    file_list_entries = entries;
    // Back to the first page, since the old number may lie beyond the new list: page 5 does not
    // exist once 60 entries make 2 pages of 50.
    file_list_page = 1;
    render_file_list_page();
}

// Rounds up: with 50 per page, 100 entries give 149 / 50 = 2 pages and 101 give 150 / 50 = 3. A
// page size below 1 counts as 1, which avoids dividing by zero, and an empty list still has one
// page, so the clamp ranges stay valid.
int MediaRenamerApp::get_file_list_total_pages() const
{
    if (file_list_entries.isEmpty())
        return 1;
    const qsizetype size = std::max(1, file_list_page_size);
    return int((file_list_entries.size() + size - 1) / size);
}

// Out-of-range pages are clamped, so callers may simply add or subtract one. Paging down on the
// last page clamps to the current page and returns without rendering again.
void MediaRenamerApp::set_file_list_page(int page)
{
    const int clamped = std::clamp(page, 1, get_file_list_total_pages());
    if (clamped == file_list_page)
        return;
    file_list_page = clamped;
    render_file_list_page();
}

void MediaRenamerApp::render_file_list_page()
{
    const int pages = get_file_list_total_pages();
    if (file_list_page_spin) {
        // setMaximum and setValue can both emit valueChanged; blocking the signals keeps this
        // update from being taken for a page chosen by the user. The earlier blocking state is
        // restored rather than simply switched off.
        const bool was_blocked = file_list_page_spin->blockSignals(true);
        file_list_page_spin->setMaximum(pages);
        file_list_page_spin->setValue(std::clamp(file_list_page, 1, pages));
        file_list_page_spin->setEnabled(pages > 1);
        file_list_page_spin->blockSignals(was_blocked);
    }
    if (file_list_entries.isEmpty()) {
        // A render still in progress must not add its old entries under the new text.
        ++_file_list_render_token;
        if (file_list_text)
            file_list_text->setPlainText(file_list_header.trimmed());
        return;
    }

    const qsizetype size = std::max(1, file_list_page_size);
    const qsizetype start = qsizetype(file_list_page - 1) * size;
    // The last page may be short: for page 3 of 120 entries at 50 each, start is 100 and end is
    // min(150, 120) = 120, so 20 entries are shown.
    const qsizetype end = std::min(start + size, file_list_entries.size());
    QStringList header_lines;
    QString header = file_list_header;
    while (!header.isEmpty() && header.back().isSpace())
        header.chop(1);
    if (!header.isEmpty())
        header_lines.append(header);
    header_lines.append(QStringLiteral("Page %1/%2 | Total %3 | PgUp/PgDn")
                            .arg(file_list_page)
                            .arg(pages)
                            .arg(file_list_entries.size()));
    // The empty last element makes the joined header end with a line break, so the first chunk of
    // entries starts on a line of its own.
    header_lines.append(QString());
    _render_file_list_text_chunked(header_lines, file_list_entries.mid(start, end - start));
}

void MediaRenamerApp::_render_file_list_text_chunked(
    const QStringList &header_lines, const QStringList &page_entries)
{
    // The new token ends any chain of chunks still queued for an earlier page, because each chunk
    // compares its own token with this one before it writes.
    const int token = ++_file_list_render_token;
    if (!file_list_text)
        return;
    file_list_text->setPlainText(header_lines.join(QLatin1Char('\n')));
    file_list_text->moveCursor(QTextCursor::Start);
    file_list_text->verticalScrollBar()->setValue(0);
    if (page_entries.isEmpty())
        return;

    // A chunk size of zero would never advance the position, and the chunks would be queued again
    // without end; values below 1 therefore fall back to 250.
    const int chunk_size = file_list_render_chunk_size > 0 ? file_list_render_chunk_size : 250;
    _file_list_render_lines = page_entries;
    _file_list_render_pos = 0;
    QTimer::singleShot(0, this, [this, token, chunk_size] { _append_file_list_chunk(token, chunk_size); });
}

// Adds one slice of the page and queues the next, which lets the event loop run in between. 600
// lines in chunks of 250 take three passes: 250, 250 and 100. The lines and the position are
// shared members, so the token check must come before they are used.
void MediaRenamerApp::_append_file_list_chunk(int render_token, int chunk_size)
{
    if (render_token != _file_list_render_token || !file_list_text)
        return;
    if (_file_list_render_pos >= _file_list_render_lines.size())
        return;

    const qsizetype count
        = std::min<qsizetype>(chunk_size, _file_list_render_lines.size() - _file_list_render_pos);
    const QStringList chunk = _file_list_render_lines.mid(_file_list_render_pos, count);
    _file_list_render_pos += int(count);
    const bool more = _file_list_render_pos < _file_list_render_lines.size();

    file_list_text->setUpdatesEnabled(false);
    QTextCursor cursor(file_list_text->document());
    cursor.movePosition(QTextCursor::End);
    // The line break is added only when another chunk follows; it separates the two chunks, and
    // the finished page has no empty line at its end.
    cursor.insertText(chunk.join(QLatin1Char('\n')) + (more ? QStringLiteral("\n") : QString()));
    // Keeps the view at the top: the cursor follows the text without scrolling the page away.
    const int scroll = file_list_text->verticalScrollBar()->value();
    file_list_text->setTextCursor(cursor);
    file_list_text->verticalScrollBar()->setValue(scroll);
    file_list_text->setUpdatesEnabled(true);

    if (more)
        QTimer::singleShot(
            0, this, [this, render_token, chunk_size] { _append_file_list_chunk(render_token, chunk_size); });
}

void MediaRenamerApp::set_file_list_loading(bool loading)
{
    // The bar stands for the whole indicator: while it is absent, the icon and the timer are left
    // alone too.
    if (!file_list_loading_bar)
        return;
    file_list_loading_bar->setVisible(loading);
    if (file_list_loading_icon)
        file_list_loading_icon->setVisible(loading);
    if (!_file_list_loading_timer)
        return;
    if (loading) {
        _file_list_loading_frame_index = 0;
        if (file_list_loading_icon)
            file_list_loading_icon->setText(_file_list_loading_frames.value(0));
        // Calling start on an active QTimer would begin its interval anew, so repeated loading
        // requests leave a running timer as it is.
        if (!_file_list_loading_timer->isActive())
            _file_list_loading_timer->start();
        // Moves the icon on at the next event-loop pass instead of waiting for the timer's first
        // interval.
        QTimer::singleShot(0, this, [this] { _tick_file_list_loading_icon(); });
    } else if (_file_list_loading_timer->isActive()) {
        _file_list_loading_timer->stop();
    }
}

void MediaRenamerApp::_tick_file_list_loading_icon()
{
    // Also catches a tick queued before loading ended: the icon is hidden by then, so the tick
    // stops the timer and draws nothing.
    if (!file_list_loading_icon || file_list_loading_icon->isHidden()) {
        if (_file_list_loading_timer)
            _file_list_loading_timer->stop();
        return;
    }
    if (_file_list_loading_frames.isEmpty())
        return;
    // Wraps around at the end: with 4 frames, index 3 is followed by (3 + 1) % 4 = 0. The empty
    // list was ruled out above, so the divisor is at least 1.
    _file_list_loading_frame_index
        = (_file_list_loading_frame_index + 1) % int(_file_list_loading_frames.size());
    file_list_loading_icon->setText(_file_list_loading_frames.at(_file_list_loading_frame_index));
    // repaint draws at once, whereas update would wait for the event loop.
    file_list_loading_icon->repaint();
}

// Sees the events of objects on which the window is installed as event filter. Returning true
// consumes the key, so the widget does not act on it a second time; whatever is not handled here
// goes to the base class.
bool MediaRenamerApp::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *button = qobject_cast<QPushButton *>(watched); button && event && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The Enter key of the number pad carries KeypadModifier, so that one is masked out; with
        // Shift, Ctrl or Alt held, the key passes through. The window check leaves out buttons
        // that belong to other windows, such as dialogs.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && button->isEnabled()
            && button->window() == this) {
            button->click();
            return true;
        }
    }
    // In the file list these four keys turn pages instead of moving within the text. The page
    // numbers need no check here, as set_file_list_page clamps them.
    if (watched && watched == file_list_text && event && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_PageDown:
            set_file_list_page(file_list_page + 1);
            return true;
        case Qt::Key_PageUp:
            set_file_list_page(file_list_page - 1);
            return true;
        case Qt::Key_Home:
            set_file_list_page(1);
            return true;
        case Qt::Key_End:
            set_file_list_page(get_file_list_total_pages());
            return true;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
