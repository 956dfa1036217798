#include "window/main_window.h"

#include "controllers/ui_orchestrator.h"
#include "controllers/undo_ui_controller.h"
#include "panels/file_list_panel.h"
#include "panels/file_list_worker.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/coalescing_timer.h"
#include "presentation/column_widget.h"
#include "presentation/dotted_splitter.h"
#include "presentation/splitter_layout.h"
#include "presentation/ui_builder_main.h"
#include "presentation/ui_metrics.h"
#include "presentation/ui_palette.h"
#include "presentation/ui_style_sheets.h"
#include "selection/file_list_scanner.h"
#include "window/control_enabling.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_dialogs(this)
{
    // The stored settings, read once; each unusable value keeps its default.
    m_app_config = load_app_config();
    m_settings = read_startup_settings(m_app_config);

    setWindowTitle(QStringLiteral("Vellamorine"));
    apply_window_icon();
    build_menus();
    build_layout();
    m_orchestrator = new UIOperationOrchestrator(m_state, *this, *m_log, *m_preview, this);
    m_undo_ui = new UndoUIController(*this, m_state.last_undo_log_path, QString::fromLatin1(UNDO_LOG_DIRNAME),
        QString::fromLatin1(UNDO_LOG_PREFIX), this);
    // After the columns exist: on a small screen their minimum widths shrink with the window's.
    fit_into_available_area(screen_available_area());
    connect_panels();

    statusBar()->setStyleSheet(status_bar_qss());
    statusBar()->showMessage(QCoreApplication::translate(
        "MainWindow", "Ready | Welcome to Vellamorine - rename photos and videos by capture time"));
    schedule_layout_syncs();
    QTimer::singleShot(0, this, [this] {
        init_left_splitter_sizes();
        init_right_splitter_sizes();
        m_preview->init_splitter_sizes();
        if (m_settings.help_pane_collapsed)
            set_help_pane_collapsed(true);
    });
    set_phase(Phase::Idle);
    // A new user starts by choosing a folder.
    m_file_list->folder_button()->setFocus(Qt::OtherFocusReason);
    schedule_apply_titlebar_caption_color();
    // A folder or files dropped on the window are selected as the dialogs would select them.
    setAcceptDrops(true);
}

MainWindow::~MainWindow()
{
    // A run still going when the window is destroyed stops between two steps, its undo log closed.
    if (JobThread *w = current_job(); w && w->isRunning()) {
        w->request_stop();
        w->wait();
    }
    // A scan thread must not outlive its object: stop every scan still running and wait for it
    // (the scan checks for the stop at every file, so this is short).
    for (FileListWorker *scan : findChildren<FileListWorker *>(Qt::FindDirectChildrenOnly)) {
        scan->requestInterruption();
        scan->wait();
    }
}

void MainWindow::build_layout()
{
    setStyleSheet(main_qss());
    auto *central = new QWidget;
    auto *central_layout = new QHBoxLayout(central);
    central_layout->setContentsMargins(
        UI_PX_MAIN_MARGIN, UI_PX_MAIN_MARGIN, UI_PX_MAIN_MARGIN, UI_PX_MAIN_MARGIN);
    central_layout->setSpacing(UI_PX_MAIN_SPACING);
    m_splitter = new DottedSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("main_splitter"));
    m_splitter->setHandleWidth(UI_PX_SPLITTER_HANDLE_MAIN);
    m_splitter->setChildrenCollapsible(false);
    central_layout->addWidget(m_splitter);
    setCentralWidget(central);

    // Left column: the help tabs above the file list.
    m_left_column = new ColumnWidget(UI_PX_LEFT_MIN_WIDTH);
    m_left_column->setObjectName(QStringLiteral("left_column"));
    QVBoxLayout *left_layout
        = vbox(m_left_column, 0, 0, UI_PX_SPL_LEFT_PANEL_RIGHT_PADDING, 0, UI_PX_SECTION_SPACING);
    m_help_tabs = build_help_tabs();
    m_help_tabs->setObjectName(QStringLiteral("info_tips_tabs"));
    m_left_splitter = new DottedSplitter(Qt::Vertical);
    m_left_splitter->setObjectName(QStringLiteral("left_splitter"));
    m_left_splitter->setHandleWidth(UI_PX_SPLITTER_HANDLE_MAIN);
    m_left_splitter->setChildrenCollapsible(false);
    auto *left_upper = new QWidget;
    vbox(left_upper, 0, 0, 0, UI_PX_SPL_LEFT_UPPER_BOTTOM_MARGIN, 0)->addWidget(m_help_tabs);
    m_file_list = new FileListPanel(m_settings.file_list_page_size, m_settings.file_list_render_chunk_size);
    m_file_list->set_format_filter_index(m_settings.format_filter_index);
    m_left_splitter->addWidget(left_upper);
    m_left_splitter->addWidget(m_file_list);
    left_layout->addWidget(m_left_splitter, 1);

    // Right column: the rename settings and the preview above the log.
    auto *right_column = new ColumnWidget(UI_PX_RIGHT_MIN_WIDTH);
    right_column->setObjectName(QStringLiteral("right_column"));
    QVBoxLayout *right_layout
        = vbox(right_column, UI_PX_SPL_RIGHT_PANEL_LEFT_PADDING, 0, 0, 0, UI_PX_SECTION_SPACING);
    m_right_splitter = new DottedSplitter(Qt::Vertical);
    m_right_splitter->setObjectName(QStringLiteral("right_splitter"));
    m_right_splitter->setHandleWidth(UI_PX_SPLITTER_HANDLE_MAIN);
    m_right_splitter->setChildrenCollapsible(false);
    m_settings_panel = new RenameSettingsPanel(m_settings);
    m_preview = new PreviewPanel(BUTTON_HEIGHT, m_settings_panel, m_dialogs);
    m_preview->set_list_folder(m_settings.preview_list_folder);
    m_preview->set_photo_pane_shown(m_settings.photo_pane_shown);
    // The cache switch sits beside the other option of how a run works, so the rename settings fit
    // a laptop screen.
    m_log = new LogPanel(BUTTON_HEIGHT,
        { m_settings_panel->metadata_cache_check(), m_settings_panel->exiftool_only_check() }, m_dialogs);
    m_log->set_verbose(m_settings.log_detail);
    m_right_splitter->addWidget(m_preview);
    m_right_splitter->addWidget(m_log);
    right_layout->addWidget(m_right_splitter);
    // A taller window gives its height to the preview's tables first.
    m_right_splitter->setStretchFactor(0, 1);
    m_right_splitter->setStretchFactor(1, 0);

    m_splitter->addWidget(m_left_column);
    m_splitter->addWidget(right_column);
    m_splitter->setStretchFactor(0, UI_MAIN_SPLITTER_STRETCH_LEFT);
    m_splitter->setStretchFactor(1, UI_MAIN_SPLITTER_STRETCH_RIGHT);
    m_splitter->setSizes({ UI_PX_MAIN_SPLITTER_INIT_LEFT, UI_PX_MAIN_SPLITTER_INIT_RIGHT });

    m_left_sync_timer = coalescing_timer(this);
    connect(m_left_sync_timer, &QTimer::timeout, this, &MainWindow::sync_left_splitter_limits);
    m_right_sync_timer = coalescing_timer(this);
    connect(m_right_sync_timer, &QTimer::timeout, this, &MainWindow::sync_right_splitter_limits);
    m_filter_sync_timer = coalescing_timer(this);
    connect(m_filter_sync_timer, &QTimer::timeout, m_file_list, &FileListPanel::sync_filter_combo_alignment);
}

void MainWindow::connect_panels()
{
    connect(m_file_list, &FileListPanel::select_folder_clicked, this, &MainWindow::select_folder);
    connect(m_file_list, &FileListPanel::select_files_clicked, this, &MainWindow::select_files);
    connect(m_file_list, &FileListPanel::format_filter_changed, this, &MainWindow::on_format_filter_changed);

    connect(m_settings_panel, &RenameSettingsPanel::naming_template_changed, this,
        [this](NameTemplate name_template) {
            m_settings.naming_template = name_template;
            invalidate_preview();
            note_setting_changed();
        });
    connect(m_settings_panel, &RenameSettingsPanel::daily_index_digits_changed, this, [this](int digits) {
        m_settings.daily_index_digits = digits;
        invalidate_preview();
        note_setting_changed();
    });
    connect(m_settings_panel, &RenameSettingsPanel::tz_offset_changed, this, [this](int minutes) {
        m_settings.tz_offset_minutes = minutes;
        invalidate_preview();
        note_setting_changed();
    });
    // The cache gives the same capture times as ExifTool: a preview stays valid either way.
    connect(m_settings_panel, &RenameSettingsPanel::metadata_cache_toggled, this, [this](bool on) {
        m_settings.use_metadata_cache = on;
        note_setting_changed();
    });
    // Both readers give the same capture times: a preview stays valid either way.
    connect(m_settings_panel, &RenameSettingsPanel::exiftool_only_toggled, this, [this](bool on) {
        m_settings.exiftool_only = on;
        note_setting_changed();
    });

    connect(m_preview, &PreviewPanel::preview_clicked, this, &MainWindow::show_preview);
    connect(m_preview, &PreviewPanel::start_clicked, this, &MainWindow::start_processing);
    connect(m_preview, &PreviewPanel::confirm_clicked, this, &MainWindow::on_confirm_click);
    connect(m_preview, &PreviewPanel::undo_clicked, this, &MainWindow::cancel_operation);
    connect(m_preview, &PreviewPanel::log_line, m_log, &LogPanel::append_log_direct);
    connect(m_preview, &PreviewPanel::status_message, this, &MainWindow::show_status);
    // Where the list was saved is remembered with the other settings, for the next save.
    connect(m_preview, &PreviewPanel::list_saved_in, this, [this](const QString &folder) {
        m_settings.preview_list_folder = folder;
        note_setting_changed();
    });

    connect(m_preview, &PreviewPanel::photo_pane_toggled, this, [this](bool shown) {
        m_settings.photo_pane_shown = shown;
        note_setting_changed();
    });

    connect(m_log, &LogPanel::stop_clicked, this, &MainWindow::stop_processing);
    connect(m_log, &LogPanel::log_folded, this, &MainWindow::set_log_folded);
    connect(m_log, &LogPanel::status_message, this, &MainWindow::show_status);
    // The verbose switch is a stored setting like the filter.
    connect(m_log, &LogPanel::verbose_toggled, this, [this](bool on) {
        m_settings.log_detail = on;
        note_setting_changed();
    });

    connect(m_left_splitter, &QSplitter::splitterMoved, this,
        [this] { start_unless_running(m_left_sync_timer); });
    connect(m_right_splitter, &QSplitter::splitterMoved, this,
        [this] { start_unless_running(m_right_sync_timer); });
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        start_unless_running(m_filter_sync_timer);
        m_preview->schedule_sync_splitter_limits();
        m_preview->schedule_sync_header_height();
    });
    // Return and Enter press the focused button, as Space does.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->installEventFilter(this);
}

void MainWindow::apply_window_icon()
{
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("vellamorine_app/assets/vellamorine.svg"));
    if (QFileInfo(path).isFile()) {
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

AppConfig MainWindow::worker_config() const
{
    AppConfig config = worker_config_from(m_settings);
    // The filter the list shows is the one a run takes.
    config.format_filter = m_file_list->format_filter();
    return config;
}

bool MainWindow::is_worker_running() const
{
    return m_worker && m_worker->isRunning() && !m_worker_finish_reported;
}

bool MainWindow::last_run_reported() const
{
    return m_worker && m_worker_finish_reported;
}

void MainWindow::set_phase(Phase phase)
{
    // Entering a run (before its job starts) notes the control that started it, to give the focus
    // back when it ends.
    if (phase_runs(phase) && !phase_runs(m_state.phase)) {
        QWidget *focus = QApplication::focusWidget();
        m_action_origin = focus && focus->window() == this ? focus : nullptr;
    }
    m_state.phase = phase;
    update_controls();
}

void MainWindow::update_controls()
{
    EnablingInputs in;
    in.phase = m_state.phase;
    in.preview_has_rows = !m_preview->rows().isEmpty();
    in.preview_has_renames = preview_has_renames();
    in.has_selection = !m_selected_paths.isEmpty();
    in.has_rename_actions = !m_state.last_rename_actions.isEmpty();
    in.log_has_text = !m_log->is_log_empty();
    const EnabledControls on = enabled_controls(in);

    m_preview->start_button()->setEnabled(on.start);
    m_preview->confirm_button()->setEnabled(on.confirm);
    m_preview->preview_button()->setEnabled(on.preview);
    m_settings_panel->set_controls_enabled(on.settings);
    m_file_list->set_selection_enabled(on.selection);
    m_file_list->set_filter_enabled(on.filter);
    m_preview->download_button()->setEnabled(on.download);
    m_log->copy_button()->setEnabled(on.log_buttons);
    m_log->save_button()->setEnabled(on.log_buttons);
    m_log->clear_button()->setEnabled(on.log_buttons);
    m_preview->undo_button()->setEnabled(on.undo);
    m_log->stop_button()->setEnabled(on.stop);
    if (m_select_folder_action)
        m_select_folder_action->setEnabled(on.selection);
    if (m_select_files_action)
        m_select_files_action->setEnabled(on.selection);
    if (m_undo_from_file_action)
        m_undo_from_file_action->setEnabled(on.undo_from_file);
    if (m_open_undo_dir_action)
        m_open_undo_dir_action->setEnabled(true);
    if (m_export_undo_action)
        m_export_undo_action->setEnabled(true);
}

void MainWindow::show_status(const QString &text, int timeout_ms)
{
    // The list of skipped files belongs to the preview's own status line only.
    statusBar()->setToolTip(QString());
    statusBar()->showMessage(text, timeout_ms);
}

bool MainWindow::preview_has_renames() const
{
    if (m_plan_summary.renames() > 0)
        return true;
    const PreviewRows &rows = m_preview->rows();
    return std::any_of(
        rows.cbegin(), rows.cend(), [](const PreviewRow &row) { return row.original != row.new_name; });
}

bool MainWindow::can_start_undo_from_log() const
{
    return !m_undo_from_file_action || m_undo_from_file_action->isEnabled();
}

void MainWindow::start_undo_from_log(const QString &title, const QString &log_path, const QString &run)
{
    m_log->start_log_session(title);
    start_undo_worker_input(UndoInput(log_path));
    m_state.undo_run = run;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Ending the process under a running worker would cut a rename between two steps: ask it to
    // stop and close once its thread has ended (the thread's end calls close() again).
    if (m_worker && m_worker->isRunning()) {
        m_state.close_when_worker_ends = true;
        if (is_worker_running() && m_state.phase != Phase::Stopping)
            stop_processing();
        event->ignore();
        return;
    }
    if (m_config_dirty)
        write_app_config();
    QMainWindow::closeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    schedule_layout_syncs();
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event && event->type() == QEvent::ActivationChange)
        apply_titlebar_caption_color(isActiveWindow());
    QMainWindow::changeEvent(event);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *button = qobject_cast<QPushButton *>(watched);
        button && event && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && button->isEnabled()
            && button->window() == this) {
            button->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
