#pragma once

#include "config/app_config_io.h"
#include "controllers/window_host.h"
#include "dialogs/file_dialogs.h"
#include "engine/job_thread.h"
#include "records/app_config.h"
#include "records/platform.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class DottedSplitter;
class FileListPanel;
class LogPanel;
class PreviewPanel;
class RenameSettingsPanel;
class UIOperationOrchestrator;
class UndoUIController;
class QAction;
class QDragEnterEvent;
class QDropEvent;
class QMenu;
class QTabWidget;
class QThread;
class QTimer;

// The main window: it creates the four panels (file list, rename settings, preview, log), lays them
// out, wires their signals to the operations, and decides in one place (update_controls) which
// controls the user may use. Its state is its own; tests reach the controls through the panels or
// by object name.
class MainWindow final : public QMainWindow, private WindowHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)
    // The one door for tests that must arrange a state no person could reach quickly.
    friend struct MainWindowTestPeer;

public:
    static constexpr int BUTTON_HEIGHT = 38;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    FileListPanel *file_list() const { return m_file_list; }
    RenameSettingsPanel *rename_settings() const { return m_settings_panel; }
    PreviewPanel *preview() const { return m_preview; }
    LogPanel *log() const { return m_log; }
    UndoUIController *undo_controller() const { return m_undo_ui; }
    // Every file and folder dialog of the window opens through these seams.
    FileDialogs &dialogs() { return m_dialogs; }

    // Opening a folder in the file manager and starting a program detached (the Recovery menu and
    // the setup box). Tests set the seams so that no real file manager or program starts; unset
    // seams ask the desktop. Each answers whether the request was accepted.
    std::function<bool(const QString &folder)> open_folder_request;
    std::function<bool(const QString &program, const QStringList &arguments)> start_detached_request;

    // The available area of the screen the window opens on. Tests set the seam (before the window
    // is built) to stand for a screen of their choice; unset, the real screen answers.
    static std::function<QRect()> available_area_seam;
    static QRect screen_available_area();
    // Opens the window at its usual geometry where the screen's available area holds it; otherwise
    // fits it into that area, centred, with minimum sizes the area allows.
    void fit_into_available_area(const QRect &available);

    // Selects dropped or command-line paths (one folder, or files) as the dialogs would; otherwise
    // selects nothing and says why in the status bar. Gives whether a selection was made.
    bool select_paths(const QStringList &paths);

    // What a run would be given now, and what the window shows.
    const StartupSettings &settings() const { return m_settings; }
    AppConfig worker_config() const;
    const QStringList &selected_paths() const { return m_selected_paths; }
    const OperationState &operation_state() const { return m_state; }
    const PlanSummary &plan_summary() const { return m_plan_summary; }
    // A worker exists, its thread runs and its finish report has not reached the window yet.
    bool is_worker_running() const;
    // The last worker has reported its end (false before the first run).
    bool last_run_reported() const;
    JobThread *current_job() const;

    // The ExifTool setup box as it looks on that platform with that program folder.
    void show_exiftool_setup_for(OsPlatform platform, const QString &program_folder);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // WindowHost
    QWidget *dialog_parent() override { return this; }
    const FileDialogs &file_dialogs() const override { return m_dialogs; }
    void set_phase(Phase phase) override;
    // Sets every control's state from the phase and what the window shows.
    void update_controls();
    void show_status(const QString &text, int timeout_ms) override;
    bool open_folder_in_file_manager(const QString &folder) override;
    bool can_start_undo_from_log() const override;
    void start_undo_from_log(const QString &title, const QString &log_path, const QString &run) override;

    // Building and wiring.
    void build_layout();
    void connect_panels();
    void build_menus();
    void style_menu(QMenu *menu);
    // Help > Language: System, English or 中文, stored for the next start.
    void build_language_menu(QMenu *parent);
    // After a language choice: asks, in that language, whether to restart now.
    void offer_restart_for_language(const QString &language);
    void apply_window_icon();
    void schedule_apply_titlebar_caption_color();
    void apply_titlebar_caption_color(bool is_active);

    // Splitters of the window's columns (the preview keeps its own).
    // Folds the help tabs away (the left column narrows to its least width and takes the log under
    // its file list, so the preview gets the room both ways) or brings them back.
    void set_help_pane_collapsed(bool collapsed);
    void init_left_splitter_sizes();
    void init_right_splitter_sizes();
    void sync_left_splitter_limits();
    void sync_right_splitter_limits();
    // The log folded away gives its height to the preview (or, beside the file list, to the list).
    void set_log_folded(bool folded);
    // While the help pane is hidden the log sits under the file list, and the preview has the whole
    // right column but for the progress bar.
    bool is_log_beside_file_list() const;
    void schedule_layout_syncs();

    // Operations.
    bool preview_has_renames() const;
    // The status line after a preview: what it renames, what it skips (listed in the line's tooltip).
    void show_preview_outcome();
    void show_preview();
    void on_preview_finished(const PreviewResult &result);
    void start_processing();
    void on_rename_action(const QString &old_path, const QString &new_path);
    void on_undo_log_ready(const QString &path);
    void on_rename_finished(const RenameResult &result);
    void on_confirm_click();
    void cancel_operation();
    void stop_processing();
    void start_undo_worker(const ActionList &actions);
    void start_undo_worker_input(const UndoInput &input);
    // Makes a job the current one, wires its signals for its kind and starts it.
    void start_worker(JobThread *job);
    // Gives the focus back to the control that started the run, or to the next step's button when
    // that control is no longer usable.
    void restore_action_focus();
    // After a rename, an undo or a rollback: the selection and the file list show the names the
    // files now have on disk.
    void follow_files_on_disk(const ActionList &steps);

    // Selection and the file list.
    void select_folder();
    void select_files();
    void apply_selection(const QStringList &paths, const QString &status_text);
    void reset_after_selection();
    QStringList worker_input_paths() const;
    void refresh_file_list_from_selection();
    void start_file_list_worker(
        const QString &folder, FormatFilter format_filter, const QString &header, const QString &empty_hint);
    void on_file_list_worker_result(
        const QString &header, const QStringList &entries, const QString &empty_hint, int request_id);
    void on_format_filter_changed(int index);
    // Drops are taken only while the selection buttons are usable.
    bool accepts_dropped_selection() const;

    // Settings.
    // A stored setting changed: mark it and write the file, unless stored values are being applied.
    void note_setting_changed();
    // The preview no longer matches the selection or the settings: drop it and its rows.
    void invalidate_preview();
    void write_app_config();

    // Information dialogs.
    void show_about();
    void show_release_notes();
    void show_compliance();
    void show_supported_media_formats();
    void show_exiftool_setup();
    bool start_detached_program(const QString &program, const QStringList &arguments);

    FileDialogs m_dialogs;
    FileListPanel *m_file_list = nullptr;
    RenameSettingsPanel *m_settings_panel = nullptr;
    PreviewPanel *m_preview = nullptr;
    LogPanel *m_log = nullptr;
    UIOperationOrchestrator *m_orchestrator = nullptr;
    UndoUIController *m_undo_ui = nullptr;

    DottedSplitter *m_splitter = nullptr;
    QWidget *m_left_column = nullptr;
    DottedSplitter *m_left_splitter = nullptr;
    QTabWidget *m_help_tabs = nullptr;
    DottedSplitter *m_right_splitter = nullptr;
    QAction *m_open_undo_dir_action = nullptr;
    QAction *m_export_undo_action = nullptr;
    QAction *m_undo_from_file_action = nullptr;
    QAction *m_run_history_action = nullptr;
    QAction *m_help_pane_action = nullptr;
    QAction *m_select_folder_action = nullptr;
    QAction *m_select_files_action = nullptr;
    // The control that started the run in progress: it has the focus again once the run ends.
    QPointer<QWidget> m_action_origin;
    QTimer *m_left_sync_timer = nullptr;
    QTimer *m_right_sync_timer = nullptr;
    QTimer *m_filter_sync_timer = nullptr;
    bool m_left_sizes_syncing = false;
    QList<int> m_main_sizes_before_collapse;

    // The settings as the settings file's reader gave them, kept up to date with the controls, and
    // the map as read at start-up (the base of every write: keys of other programs stay).
    StartupSettings m_settings;
    ConfigMap m_app_config = ConfigMap::object();
    bool m_config_dirty = false;

    QStringList m_selected_paths;
    OperationState m_state;
    // The last preview's plan, handed to the rename that follows it (which checks that it still fits).
    std::shared_ptr<const PreviewPlan> m_preview_plan;
    // What the last preview's plan renames, counted as the user sees the files.
    PlanSummary m_plan_summary;
    // The current job's thread (null until the first operation) and whether its end report has
    // reached the window; a finished job stays referenced until the next one replaces it.
    QThread *m_worker = nullptr;
    bool m_worker_finish_reported = false;
    // Given each job right before its thread starts (the window's tests connect to it there, so
    // that no report of a quick run slips past them).
    std::function<void(JobThread *)> m_before_worker_start;
    QThread *m_file_list_worker = nullptr;
    int m_file_list_request_id = 0;
};
