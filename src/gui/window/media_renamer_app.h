#pragma once

#include "config/app_config_io.h"
#include "engine/rename_worker.h"
#include "records/app_config.h"
#include "records/app_types.h"
#include "records/platform.h"
#include "presentation/ui_palette.h"

#include <QFont>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <optional>

class DottedSplitter;
class LogProgressUIController;
class PreviewTableController;
class UIOperationOrchestrator;
class UndoUIController;
class QAction;
class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QDoubleSpinBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTextEdit;
class QThread;
class QTimer;
class QVBoxLayout;

// The main window: it holds the whole interaction state of the program, owns the four
// controllers and every control, and decides in one place (set_buttons_enabled) which controls
// the user may use. Controllers reach the controls only through these members, and every member
// control may be absent (null) while the window is being built.
class MediaRenamerApp final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MediaRenamerApp)
    // The verbose switch is a setting: its controller writes the settings file at once.
    friend class LogProgressUIController;

public:
    static constexpr int BUTTON_HEIGHT = 38;

    explicit MediaRenamerApp(QWidget *parent = nullptr);
    ~MediaRenamerApp() override;

    // --- interaction state ---
    QString preview_progress_color = QString::fromLatin1(UI_COLOR_ACTION_PREVIEW);
    QString rename_progress_color = QString::fromLatin1(UI_COLOR_ACTION_RENAME);
    QString undo_progress_color = QString::fromLatin1(UI_COLOR_PROGRESS_UNDO);
    QStringList selected_paths;
    PreviewRows preview_data;
    // The records behind the preview rows (the worker's preview records), for the row details.
    FileInfoList preview_records;
    QStringList skipped_missing_capture_time_paths;
    // Every file the last preview left alone, with its reason (missing capture time among them).
    SkippedFiles preview_skipped_files;
    bool preview_valid = false;
    std::optional<PreviewPlanCache> _preview_plan_cache;
    ActionList last_rename_actions;
    QString last_undo_log_path;
    bool undo_in_progress = false;
    bool rename_confirmed = false;
    bool rename_pending_confirm = false;
    int tz_offset_minutes = 0;
    bool _config_applying = false;
    bool _config_dirty = false;
    bool _preview_scroll_syncing = false;
    bool _preview_selection_syncing = false;
    bool _preview_sizes_syncing = false;
    bool _left_sizes_syncing = false;
    bool _tz_offset_normalizing = false;
    QStringList file_list_entries;
    QString file_list_header;
    int file_list_page = 1;
    int file_list_page_size = 50;
    int file_list_render_chunk_size = 250;
    bool stop_requested = false;
    int daily_index_digits = 3;
    QString naming_template_id = QStringLiteral("A1");
    int _file_list_request_id = 0;
    ConfigMap _app_config = ConfigMap::object();
    // The current worker thread (null until the first operation) and whether its finish report
    // has reached the window; a finished worker stays referenced until the next one replaces it.
    QThread *worker = nullptr;
    bool _worker_finish_reported = false;
    // The window was closed while a worker ran: it closes once that worker's thread has ended.
    bool _close_when_worker_ends = false;

    // File-list scanning and rendering state.
    QThread *_file_list_worker = nullptr;
    int _file_list_render_token = 0;
    QStringList _file_list_render_lines;
    int _file_list_render_pos = 0;

    // Busy indicator of the file list.
    QTimer *_file_list_loading_timer = nullptr;
    QStringList _file_list_loading_frames;
    std::optional<QFont> _file_list_loading_font;
    int _file_list_loading_frame_index = 0;

    // Layout work requested several times in one event-loop pass runs once, on the next pass.
    QTimer *_sync_filter_timer = nullptr;
    QTimer *_sync_right_splitter_timer = nullptr;
    QTimer *_sync_left_splitter_timer = nullptr;
    QTimer *_sync_preview_splitter_timer = nullptr;
    QTimer *_sync_preview_header_timer = nullptr;

    // --- controllers, created in this order ---
    UIOperationOrchestrator *ui_orchestrator = nullptr;
    LogProgressUIController *log_progress_ui = nullptr;
    PreviewTableController *preview_table_ui = nullptr;
    UndoUIController *undo_ui = nullptr;

    // --- controls ---
    DottedSplitter *splitter = nullptr;
    QWidget *left_widget = nullptr;
    QVBoxLayout *left_panel = nullptr;
    DottedSplitter *left_splitter = nullptr;
    QWidget *left_upper_widget = nullptr;
    QWidget *left_lower_widget = nullptr;
    QTabWidget *info_tips_tabs = nullptr;
    QTextEdit *guide_text = nullptr;
    QTextEdit *info_text = nullptr;
    QTextEdit *tips_text = nullptr;
    QPushButton *folder_btn = nullptr;
    QPushButton *file_btn = nullptr;
    QLabel *filter_label = nullptr;
    QGridLayout *filter_row = nullptr;
    QComboBox *format_combo = nullptr;
    QLabel *file_list_loading_icon = nullptr;
    QProgressBar *file_list_loading_bar = nullptr;
    QSpinBox *file_list_page_spin = nullptr;
    QTextEdit *file_list_text = nullptr;
    QVBoxLayout *right_panel = nullptr;
    DottedSplitter *right_splitter = nullptr;
    QWidget *right_upper_widget = nullptr;
    QWidget *right_lower_widget = nullptr;
    QComboBox *rename_template_combo = nullptr;
    QSpinBox *daily_index_digits_spin = nullptr;
    QDoubleSpinBox *tz_offset_spin = nullptr;
    QCheckBox *metadata_cache_check = nullptr;
    QPushButton *preview_btn = nullptr;
    QPushButton *download_btn = nullptr;
    DottedSplitter *preview_splitter = nullptr;
    QWidget *preview_left_widget = nullptr;
    QWidget *preview_right_widget = nullptr;
    QHBoxLayout *preview_header_row_layout = nullptr;
    QWidget *preview_left_header_widget = nullptr;
    QWidget *preview_right_header_widget = nullptr;
    QLabel *preview_left_header_label = nullptr;
    QLabel *preview_right_header_label = nullptr;
    QWidget *preview_header_spacer = nullptr;
    QTableView *preview_left_table = nullptr;
    QTableView *preview_right_table = nullptr;
    QPushButton *start_btn = nullptr;
    QPushButton *confirm_btn = nullptr;
    QPushButton *cancel_btn = nullptr;
    QPushButton *stop_btn = nullptr;
    QProgressBar *progress_bar = nullptr;
    QCheckBox *log_check = nullptr;
    QPushButton *copy_log_btn = nullptr;
    QPushButton *save_log_btn = nullptr;
    QPushButton *clear_log_btn = nullptr;
    QTextEdit *log_text = nullptr;
    QAction *open_undo_dir_action = nullptr;
    QAction *export_undo_action = nullptr;
    QAction *undo_from_file_action = nullptr;
    QAction *run_history_action = nullptr;

    // --- geometry on the screen ---
    // Opens the window at its usual geometry where the screen's available area holds it; otherwise
    // fits it into that area, centred, with minimum sizes the area allows.
    void fit_into_available_area(const QRect &available);
    // The available area of the screen the window opens on. Tests set the seam (before the window
    // is built) to stand for a screen of their choice; unset, the real screen answers.
    static std::function<QRect()> available_area_seam;
    static QRect screen_available_area();

    // --- enabling ---
    void set_buttons_enabled(bool enabled);
    // A worker exists, its thread runs and its finish report has not reached the window yet.
    bool is_worker_running() const;

    // --- layout syncs (coalesced) ---
    void schedule_sync_filter_combo_alignment();
    void schedule_sync_right_splitter_limits();
    void schedule_sync_left_splitter_limits();
    void schedule_sync_preview_splitter_limits();
    void schedule_sync_preview_header_height();
    void init_left_splitter_sizes();
    void init_right_splitter_sizes();
    void init_preview_splitter_sizes();
    void sync_left_splitter_limits();
    void sync_right_splitter_limits();
    void sync_preview_splitter_limits();
    void sync_filter_combo_alignment();

    // --- menus and title bar ---
    void _style_menu(QMenu *menu);
    void _bind_menu_actions(QAction *about, QAction *release_notes, QAction *compliance, QAction *formats,
        QAction *exiftool_setup, QAction *open_dir, QAction *export_log, QAction *undo_from_file);
    void _schedule_apply_titlebar_caption_color();
    void _apply_titlebar_caption_color(bool is_active);
    static std::optional<quint32> _hex_rgb_to_colorref(const QString &hex_color);

    // --- hand-overs to the log and progress controller ---
    void update_progress(int value);
    void append_log(const QString &message);
    // A line of the window's own (session marks, finish lines), written after the buffered lines.
    void append_log_direct(const QString &line);
    QString now_timestamp() const;
    void ensure_log_horizontal_left();
    void start_log_session(const QString &title);
    void append_log_session_end();
    bool is_summary_log(const QString &message) const;
    void copy_log_to_clipboard();
    void on_log_detail_toggled();
    void on_metadata_cache_toggled();
    void update_status(int processed, int total);
    void update_undo_status(int processed, int total);
    void save_log();
    void clear_log();
    void set_progress_bar_theme(const QString &color);

    // --- hand-overs to the preview table controller ---
    void display_preview(const PreviewRows &rows);
    void clear_preview_rows();
    void apply_preview_fixed_line_height();
    void sync_preview_tables_header_height();
    void on_preview_left_scroll_changed(int value);
    void on_preview_right_scroll_changed(int value);
    void on_preview_left_selection_changed();
    void on_preview_right_selection_changed();
    void on_preview_left_cell_double_clicked(int row, int column);
    void on_preview_right_cell_double_clicked(int row, int column);
    void on_preview_left_context_menu(const QPoint &pos);
    void on_preview_right_context_menu(const QPoint &pos);

    // --- hand-overs to the undo controller ---
    QString find_latest_undo_log_path() const;
    void open_undo_log_dir();
    void export_latest_undo_log();
    void undo_from_log_file();
    void show_run_history();

    // --- operations (preview, rename, undo) ---
    void show_preview();
    void on_preview_finished(bool success, const QString &message);
    void start_processing();
    void on_rename_action(const QString &old_path, const QString &new_path);
    void on_undo_log_ready(const QString &path);
    void on_worker_rollback_performed(bool ok, const QString &message);
    void on_finished(bool success, const QString &message);
    void on_confirm_click();
    void cancel_operation();
    void stop_processing();
    void start_undo_worker(const ActionList &actions);
    // An undo of a log: its progress goes into the log, so it is never replayed twice.
    void start_undo_worker_from_log(const QString &log_path);
    void start_undo_worker_input(const UndoInput &input);
    void on_undo_finished(bool success, const QString &message);
    void download_preview_list();
    // Makes a worker the current one, wires its signals for its mode and starts it.
    void _start_worker(RenameWorker *new_worker);
    RenameWorker *current_rename_worker() const;

    // --- selection and file list ---
    void select_folder();
    void select_files();
    void _apply_selection(const QStringList &paths, const QString &status_text);
    void _reset_after_selection();
    QString get_active_format_filter() const;
    QStringList get_worker_input_paths() const;
    void refresh_file_list_from_selection();
    void start_file_list_worker(
        const QString &folder, const QString &format_filter, const QString &header, const QString &empty_hint);
    void on_file_list_worker_result(
        const QString &header, const QStringList &entries, const QString &empty_hint, int request_id);
    void on_format_filter_changed(int index);
    void set_file_list_content(const QString &header, const QStringList &entries);
    int get_file_list_total_pages() const;
    void set_file_list_page(int page);
    void render_file_list_page();
    void _render_file_list_text_chunked(const QStringList &header_lines, const QStringList &page_entries);
    void _append_file_list_chunk(int render_token, int chunk_size);
    void set_file_list_loading(bool loading);
    void _tick_file_list_loading_icon();
    // Selects dropped or command-line paths (one folder, or files) as the dialogs would; otherwise
    // selects nothing and says why in the status bar. Gives whether a selection was made.
    bool select_paths(const QStringList &paths);
    // Drops are taken only while the selection buttons are usable.
    bool accepts_dropped_selection() const;

    // --- settings ---
    void apply_app_config_to_ui();
    QString _refresh_naming_template_options();
    void on_daily_index_digits_changed(int value);
    void on_naming_template_changed(const QString &text);
    void on_tz_offset_changed(double hours);
    ConfigMap _build_app_config_data() const;
    AppConfig _build_worker_config();
    // A stored setting changed: mark it and write the file, unless stored values are being applied.
    void _note_setting_changed();
    // The preview no longer matches the selection or the settings: drop it and its rows.
    void _invalidate_preview();

    // --- information dialogs ---
    void show_about();
    void show_release_notes();
    void show_compliance();
    void show_supported_media_formats();
    void show_exiftool_setup();
    // The setup box as it looks on that platform with that program folder.
    void _show_exiftool_setup(OsPlatform platform, const QString &program_folder);

    // --- requests to the desktop ---
    // Opening a folder in the file manager and starting a program detached (the Recovery menu and
    // the setup box). Tests set the seams so that no real file manager or program starts; unset
    // seams ask the desktop. Each answers whether the request was accepted.
    std::function<bool(const QString &folder)> open_folder_request;
    std::function<bool(const QString &program, const QStringList &arguments)> start_detached_request;
    bool open_folder_in_file_manager(const QString &folder);
    bool start_detached_program(const QString &program, const QStringList &arguments);

    // --- file and folder dialogs ---
    // Every file and folder dialog of the window opens through these members. Tests set the
    // std::function seams to answer a dialog without showing one; unset seams open Qt's dialogs.
    // An empty answer means the dialog was cancelled.
    struct SaveAnswer {
        QString path;
        QString selected_filter;
    };
    std::function<QString(const QString &title, const QString &start_dir)> folder_dialog;
    std::function<QStringList(const QString &title, const QString &start_dir, const QString &filters)>
        open_files_dialog;
    std::function<QString(const QString &title, const QString &start_dir, const QString &filters)> open_file_dialog;
    std::function<SaveAnswer(const QString &title, const QString &proposed_path, const QString &filters)>
        save_file_dialog;
    QString ask_folder(const QString &title, const QString &start_dir = QString());
    QStringList ask_open_files(const QString &title, const QString &start_dir, const QString &filters);
    QString ask_open_file(const QString &title, const QString &start_dir, const QString &filters);
    SaveAnswer ask_save_file(const QString &title, const QString &proposed_path, const QString &filters);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void initUI();
    void _build_menus();
    void _apply_window_icon();
    // Writes the settings map built from the current state; a failed write is ignored.
    void _write_app_config();
};
