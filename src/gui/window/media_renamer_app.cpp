/*
 * Sets up the main window, decides which controls can be used, and passes the log, preview and
 * undo calls on to controller objects that work on the window itself. The constructor creates the
 * controllers and timers and reads the stored settings before it builds the interface, which
 * relies on them. Resizing only arms zero timers, so the layout work runs later from the event
 * loop, once for a burst of requests. Closing waits for a running rename or undo thread by
 * refusing the close until that thread has ended, and the destructor stops and waits for threads
 * still at work.
 */
#include "window/media_renamer_app.h"

#include "records/app_config.h"
#include "presentation/loading_indicator.h"
#include "controllers/log_progress_ui_controller.h"
#include "controllers/preview_table_controller.h"
#include "presentation/reverse_spin_box.h"
#include "presentation/ui_builder_main.h"
#include "presentation/ui_metrics.h"
#include "controllers/ui_orchestrator.h"
#include "controllers/undo_ui_controller.h"
#include "selection/file_list_scanner.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

MediaRenamerApp::MediaRenamerApp(QWidget *parent)
    : QMainWindow(parent)
{
    ui_orchestrator = new UIOperationOrchestrator(*this);
    log_progress_ui = new LogProgressUIController(*this);
    preview_table_ui = new PreviewTableController(*this);
    undo_ui = new UndoUIController(
        *this, QString::fromLatin1(UNDO_LOG_DIRNAME), QString::fromLatin1(UNDO_LOG_PREFIX));

    // This timer repeats every 120 ms while it is started, one tick for each step of the loading
    // icon. It is only prepared here, not started.
    _file_list_loading_timer = new QTimer(this);
    _file_list_loading_timer->setInterval(120);
    connect(_file_list_loading_timer, &QTimer::timeout, this, &MediaRenamerApp::_tick_file_list_loading_icon);
    // pointSize() is -1 when the application font was set in pixels; the spinner probe then gets 9
    // instead.
    const int app_point_size = QApplication::font().pointSize();
    SpinnerFrames spinner = probe_spinner_frames(app_point_size > 0 ? app_point_size : 9);
    _file_list_loading_frames = spinner.frames;
    _file_list_loading_font = spinner.font;

    // Builds a single-shot timer with interval 0 that runs one layout method when control returns
    // to the event loop. By then the resize that asked for it has been handled, so the method sees
    // the new sizes.
    auto make_sync_timer = [this](void (MediaRenamerApp::*sync)()) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(0);
        connect(timer, &QTimer::timeout, this, sync);
        return timer;
    };
    _sync_filter_timer = make_sync_timer(&MediaRenamerApp::sync_filter_combo_alignment);
    _sync_right_splitter_timer = make_sync_timer(&MediaRenamerApp::sync_right_splitter_limits);
    _sync_left_splitter_timer = make_sync_timer(&MediaRenamerApp::sync_left_splitter_limits);
    _sync_preview_splitter_timer = make_sync_timer(&MediaRenamerApp::sync_preview_splitter_limits);
    _sync_preview_header_timer = make_sync_timer(&MediaRenamerApp::sync_preview_tables_header_height);

    // The stored settings, read once; each unusable value keeps the initial value above.
    _app_config = load_app_config();
    // The members' initial values are the fallbacks. They are matched to the struct's fields by
    // position, so their order here must follow the order in which StartupSettings declares them.
    StartupSettings stored{daily_index_digits, naming_template_id, tz_offset_minutes, file_list_page_size,
        file_list_render_chunk_size};
    stored = read_startup_settings(_app_config, stored);
    daily_index_digits = stored.daily_index_digits;
    naming_template_id = stored.naming_template_id;
    tz_offset_minutes = stored.tz_offset_minutes;
    file_list_page_size = stored.file_list_page_size;
    file_list_render_chunk_size = stored.file_list_render_chunk_size;

    // This comes after the settings are copied back, so that the controls are built with the
    // stored values already in the members.
    initUI();
    // A folder or files dropped on the window are selected as the dialogs would select them.
    setAcceptDrops(true);
}

MediaRenamerApp::~MediaRenamerApp()
{
    // A run still going when the window is destroyed stops between two steps, its undo log closed.
    if (RenameWorker *w = current_rename_worker(); w && w->isRunning()) {
        // The wait blocks this thread until the run has ended, so the stop must be requested
        // first; otherwise the wait would last for the whole remaining run.
        w->request_stop();
        w->wait();
    }
    // A scan thread must not outlive its object: stop every scan still running and wait for it
    // (the scan checks for the stop at every file, so this is short).
    for (FileListWorker *scan : findChildren<FileListWorker *>(Qt::FindDirectChildrenOnly)) {
        // The scans are children of the window, and the base class deletes children only after
        // this body. Waiting here ensures that none is deleted while its thread runs, which Qt
        // answers by ending the program.
        scan->requestInterruption();
        scan->wait();
    }
}

// The order matters. The tables must exist before the preview controller attaches to them, and the
// size is fitted after that. Events are connected and the initial state set only once all the
// controls are there.
void MediaRenamerApp::initUI()
{
    setWindowTitle(QStringLiteral("Vellamorine"));
    _apply_window_icon();
    _build_menus();
    // The builder gets its spin boxes from this function and sees them as plain QSpinBox objects,
    // so the special kind is chosen here alone.
    build_main_ui(*this, BUTTON_HEIGHT, [](QWidget *parent) -> QSpinBox * { return new ReverseSpinBox(parent); });
    preview_table_ui->attach_tables();
    // After the columns exist: on a small screen their minimum widths shrink with the window's.
    fit_into_available_area(screen_available_area());
    bind_main_ui_events(*this);
    init_main_ui_state(*this);
    _schedule_apply_titlebar_caption_color();
}

void MediaRenamerApp::_apply_window_icon()
{
    const QDir program_dir(QCoreApplication::applicationDirPath());
    for (const char *relative : {"vellamorine_app/assets/ostrilan_icon.svg", "ren_media_app/assets/ostrilan_icon.svg"}) {
        const QString path = program_dir.filePath(QString::fromLatin1(relative));
        // A missing file moves on to the next path. The first file found ends the search, so the
        // icon theme is asked only when neither file exists.
        if (!QFileInfo(path).isFile())
            continue;
        const QIcon icon(path);
        if (!icon.isNull())
            setWindowIcon(icon);
        return;
    }
    // An installed program finds its icon in the desktop's icon theme instead.
    const QIcon themed = QIcon::fromTheme(QStringLiteral("vellamorine"));
    if (!themed.isNull())
        setWindowIcon(themed);
}

bool MediaRenamerApp::is_worker_running() const
{
    // This turns false as soon as the worker's finish has been reported, although its thread may
    // still be winding down. Code that must know whether the thread itself has ended has to ask
    // isRunning(), as closeEvent() does.
    return worker && worker->isRunning() && !_worker_finish_reported;
}

// Works out every control's state afresh from the window's current members, so it must be called
// again after one of them changes. The argument is only the general switch: true lets each control
// follow its own conditions, while false turns off the controls that depend on it and makes Stop
// available.
void MediaRenamerApp::set_buttons_enabled(bool enabled)
{
    const bool E = enabled;
    // Cancel and undo from a file stay off while a worker is running even if the argument is true,
    // and Stop stays on for the same reason.
    const bool W = is_worker_running();
    const bool PV = preview_valid;
    const bool PD = !preview_data.isEmpty();
    const bool SP = !selected_paths.isEmpty();
    // Example: with a valid preview, selected paths, recorded actions and a rename waiting for
    // confirmation, Confirm is on, while Preview, its settings and both selection buttons are off.
    // Once confirmed and no longer waiting, Confirm goes off and the selection buttons come back,
    // but Preview stays off.
    const bool PC = rename_pending_confirm;
    const bool RC = rename_confirmed;
    const bool UP = undo_in_progress;
    const bool LA = !last_rename_actions.isEmpty();
    const bool SR = stop_requested;
    // The log buttons need text to work on; an empty log or one not yet built leaves them off.
    const bool LT = log_text && !log_text->document()->isEmpty();
    // Preview and the settings that shape it are locked both while a rename waits for confirmation
    // and after it was confirmed.
    const bool CP = E && !RC && !PC;
    // Choosing files or a folder is locked only while a confirmation is pending, so a new
    // selection can be made after a confirmed rename.
    const bool CS = E && !PC;

    // Controls that have not been built yet are null and are skipped, so the method can be called
    // at any stage of the setup.
    auto set = [](QWidget *control, bool on) {
        if (control)
            control->setEnabled(on);
    };
    set(start_btn, E && PV && PD && SP);
    set(confirm_btn, E && PC && LA && !RC && !UP);
    set(preview_btn, CP);
    set(daily_index_digits_spin, CP);
    set(rename_template_combo, CP);
    set(tz_offset_spin, CP);
    set(metadata_cache_check, CP);
    set(file_btn, CS);
    set(folder_btn, CS);
    set(format_combo, E);
    set(download_btn, CP && PD);
    set(copy_log_btn, E && LT);
    set(save_log_btn, E && LT);
    set(clear_log_btn, E && LT);
    set(cancel_btn, E && !W && LA && !UP);
    set(stop_btn, (!E || W) && !SR);
    // An undo from a file needs no recorded actions, unlike Cancel, but it has to wait for a
    // pending confirmation to be settled.
    if (undo_from_file_action)
        undo_from_file_action->setEnabled(E && !W && !UP && !PC);
    // Opening the undo folder and exporting a log stay available in every state, even during a
    // run.
    if (open_undo_dir_action)
        open_undo_dir_action->setEnabled(true);
    if (export_undo_action)
        export_undo_action->setEnabled(true);
}

void MediaRenamerApp::closeEvent(QCloseEvent *event)
{
    // Ending the process under a running worker would cut a rename between two steps: ask it to
    // stop and close once its thread has ended (the thread's end calls close() again).
    if (worker && worker->isRunning()) {
        // Remembers that the user wanted to close, so that the end of the thread can finish the
        // job. It is set on each attempt, even when no new stop is needed.
        _close_when_worker_ends = true;
        // A worker that has already reported its finish has nothing left to stop, and a stop
        // already requested is not repeated when the user tries to close again.
        if (is_worker_running() && !stop_requested)
            stop_processing();
        // Ignoring the event keeps the window open and the event loop running, so the worker's
        // signals still arrive.
        event->ignore();
        return;
    }
    // Reached only when no worker thread is running. Without a changed setting the file is left as
    // it is.
    if (_config_dirty)
        _write_app_config();
    QMainWindow::closeEvent(event);
}

void MediaRenamerApp::_write_app_config()
{
    save_app_config(_build_app_config_data());
}

void MediaRenamerApp::resizeEvent(QResizeEvent *event)
{
    // The base class handles the event first; the five calls after it only arm timers and do no
    // layout work themselves.
    QMainWindow::resizeEvent(event);
    schedule_sync_filter_combo_alignment();
    schedule_sync_left_splitter_limits();
    schedule_sync_right_splitter_limits();
    schedule_sync_preview_splitter_limits();
    schedule_sync_preview_header_height();
}

void MediaRenamerApp::changeEvent(QEvent *event)
{
    // The title bar colour follows whether the window is active. Other changes pass straight on to
    // the base class, which also gets the activation change afterwards.
    if (event && event->type() == QEvent::ActivationChange)
        _apply_titlebar_caption_color(isActiveWindow());
    QMainWindow::changeEvent(event);
}

namespace {

void start_unless_running(QTimer *timer)
{
    // An armed timer is left alone, because start() on a running timer restarts it. Ten requests
    // before the event loop gets its turn thus lead to one run. A null timer is ignored.
    if (timer && !timer->isActive())
        timer->start();
}

} // namespace

void MediaRenamerApp::schedule_sync_filter_combo_alignment() { start_unless_running(_sync_filter_timer); }
void MediaRenamerApp::schedule_sync_right_splitter_limits() { start_unless_running(_sync_right_splitter_timer); }
void MediaRenamerApp::schedule_sync_left_splitter_limits() { start_unless_running(_sync_left_splitter_timer); }
void MediaRenamerApp::schedule_sync_preview_splitter_limits() { start_unless_running(_sync_preview_splitter_timer); }
void MediaRenamerApp::schedule_sync_preview_header_height() { start_unless_running(_sync_preview_header_timer); }

// Log and progress.
void MediaRenamerApp::update_progress(int value) { log_progress_ui->update_progress(value); }
void MediaRenamerApp::append_log(const QString &message) { log_progress_ui->append_log(message); }
void MediaRenamerApp::append_log_direct(const QString &line) { log_progress_ui->append_log_direct(line); }
QString MediaRenamerApp::now_timestamp() const { return log_progress_ui->now_timestamp(); }
void MediaRenamerApp::ensure_log_horizontal_left() { log_progress_ui->ensure_log_horizontal_left(); }
void MediaRenamerApp::start_log_session(const QString &title) { log_progress_ui->start_log_session(title); }
void MediaRenamerApp::append_log_session_end() { log_progress_ui->append_log_session_end(); }
bool MediaRenamerApp::is_summary_log(const QString &message) const { return log_progress_ui->is_summary_log(message); }
void MediaRenamerApp::copy_log_to_clipboard() { log_progress_ui->copy_log_to_clipboard(); }
// The controller handles the switch first, and only then is the setting noted as changed.
void MediaRenamerApp::on_log_detail_toggled()
{
    log_progress_ui->on_log_detail_toggled();
    // The verbose switch is a stored setting like the filter.
    _note_setting_changed();
}
void MediaRenamerApp::update_status(int processed, int total) { log_progress_ui->update_status(processed, total); }
void MediaRenamerApp::update_undo_status(int processed, int total) { log_progress_ui->update_undo_status(processed, total); }
void MediaRenamerApp::save_log() { log_progress_ui->save_log(); }
void MediaRenamerApp::clear_log() { log_progress_ui->clear_log(); }
void MediaRenamerApp::set_progress_bar_theme(const QString &color) { log_progress_ui->set_progress_bar_theme(color); }

// Preview tables.
void MediaRenamerApp::display_preview(const PreviewRows &rows) { preview_table_ui->display_preview(rows); }
void MediaRenamerApp::clear_preview_rows() { preview_table_ui->clear_preview_rows(); }
void MediaRenamerApp::download_preview_list() { preview_table_ui->download_preview_list(); }
void MediaRenamerApp::apply_preview_fixed_line_height() { preview_table_ui->apply_preview_fixed_line_height(); }
void MediaRenamerApp::sync_preview_tables_header_height() { preview_table_ui->sync_preview_tables_header_height(); }
void MediaRenamerApp::on_preview_left_scroll_changed(int value) { preview_table_ui->on_preview_left_scroll_changed(value); }
void MediaRenamerApp::on_preview_right_scroll_changed(int value) { preview_table_ui->on_preview_right_scroll_changed(value); }
void MediaRenamerApp::on_preview_left_selection_changed() { preview_table_ui->on_preview_left_selection_changed(); }
void MediaRenamerApp::on_preview_right_selection_changed() { preview_table_ui->on_preview_right_selection_changed(); }
// The column is ignored, and both tables hand their row number to the same call, so a row must
// mean the same file on the left and on the right.
void MediaRenamerApp::on_preview_left_cell_double_clicked(int row, int) { preview_table_ui->open_preview_row_details(row); }
void MediaRenamerApp::on_preview_right_cell_double_clicked(int row, int) { preview_table_ui->open_preview_row_details(row); }
void MediaRenamerApp::on_preview_left_context_menu(const QPoint &pos)
{
    // The table is named by this string, so its spelling must match what the controller expects.
    preview_table_ui->show_preview_context_menu(QStringLiteral("left"), pos);
}
void MediaRenamerApp::on_preview_right_context_menu(const QPoint &pos)
{
    preview_table_ui->show_preview_context_menu(QStringLiteral("right"), pos);
}

// Undo logs.
QString MediaRenamerApp::find_latest_undo_log_path() const { return undo_ui->find_latest_undo_log_path(); }
void MediaRenamerApp::open_undo_log_dir() { undo_ui->open_undo_log_dir(); }
void MediaRenamerApp::export_latest_undo_log() { undo_ui->export_latest_undo_log(); }
void MediaRenamerApp::undo_from_log_file() { undo_ui->undo_from_log_file(); }
void MediaRenamerApp::show_run_history() { undo_ui->show_run_history(); }
// Unlike the other undo calls, the end of an undo goes to the orchestrator and not to the undo
// controller.
void MediaRenamerApp::on_undo_finished(bool success, const QString &message)
{
    ui_orchestrator->on_undo_finished(success, message);
}
