#pragma once

#include "engine/job_results.h"
#include "records/skipped_file.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>

class DottedSplitter;
class FileDialogs;
class PhotoPane;
class PhotoThumbnails;
class PreviewColumnModel;
class PreviewFilterModel;
class PreviewRowsModel;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class QVBoxLayout;

// The preview: "Preview Renames" and the list's export, the two side-by-side tables of original and
// new names, and the buttons that start, confirm and undo a rename. The tables hold one model of the
// rows and each shows its own column of it; they scroll and select in step, and a row opens its
// details and diff. The rename settings row (given by the window) sits above "Preview Renames".
class PreviewPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewPanel)

public:
    static constexpr int PREVIEW_COLUMN_EXTRA_PX = 8;
    // Room above and below the tallest glyph of a row.
    static constexpr int PREVIEW_ROW_PADDING_PX = 2;
    // The widest name is looked for over several passes of the event loop, this long each at most.
    static constexpr int PREVIEW_MEASURE_PASS_MS = 8;
    // Whole rows each table shows at least, however short the window: the log gives way first.
    static constexpr int PREVIEW_MIN_VISIBLE_ROWS = 5;
    static constexpr int PHOTO_PANE_WIDTH_PX = 200;

    PreviewPanel(
        int button_height, QWidget *settings_row, const FileDialogs &dialogs, QWidget *parent = nullptr);

    QPushButton *preview_button() const { return m_preview_btn; }
    QPushButton *download_button() const { return m_download_btn; }
    QPushButton *start_button() const { return m_start_btn; }
    QPushButton *confirm_button() const { return m_confirm_btn; }
    QPushButton *undo_button() const { return m_cancel_btn; }
    QTableView *original_table() const { return m_left_table; }
    QTableView *new_table() const { return m_right_table; }
    DottedSplitter *splitter() const { return m_splitter; }
    QLabel *original_header_label() const { return m_left_header_label; }
    QLabel *new_header_label() const { return m_right_header_label; }
    QWidget *header_spacer() const { return m_header_spacer; }
    QTimer *header_sync_timer() const { return m_header_sync_timer; }
    QTimer *splitter_sync_timer() const { return m_splitter_sync_timer; }
    PreviewRowsModel *preview_model() const { return m_model; }
    // The rows the find box keeps, which both tables show: a table's row N is this model's row N.
    PreviewFilterModel *shown_rows() const { return m_filter; }
    QLineEdit *find_edit() const { return m_find_edit; }
    QComboBox *find_choice() const { return m_find_choice; }
    QLabel *row_count_label() const { return m_row_count; }
    PhotoPane *photo_pane() const { return m_photo_pane; }
    QPushButton *photo_pane_button() const { return m_photo_btn; }
    PhotoThumbnails *thumbnails() const { return m_thumbnails; }
    // The photo pane beside the tables, shown or hidden (the window stores the choice).
    void set_photo_pane_shown(bool shown);
    bool is_photo_pane_shown() const;
    // After a rename, its rollback or an undo: the shared thumbnail cache follows the renames made
    // (in their order) off the window thread; a failure is said once in the log.
    void follow_renames(const QList<PathMove> &moves);

    // The rows shown (shared with the caller's list, not copied), each with its record, folder and
    // unit of the plan, and the files the preview skipped, for the list export.
    void display_preview(const PreviewRows &rows);
    void clear_preview_rows();
    const PreviewRows &rows() const;
    void set_skipped_files(const SkippedFiles &skipped);
    const SkippedFiles &skipped_files() const { return m_skipped; }
    // The selection's folder: rows from several folders show theirs relative to it.
    void set_selection_folder(const QString &folder);
    // Where the list was last saved (empty: never); the save dialog starts there.
    void set_list_folder(const QString &folder) { m_list_folder = folder; }
    const QString &list_folder() const { return m_list_folder; }

    // The rows are shown at once; the widest name, which sizes the columns, is still being looked for.
    bool is_filling() const;
    // The record behind a row; a sidecar's row holds its media file's record.
    std::optional<FileInfo> preview_record_for_row(int row) const;
    void open_preview_row_details(int row);
    void open_preview_row_diff(int row);
    // The menu of a row of the "left" (original names) or "right" (new names) table.
    void show_preview_context_menu(const QString &side, const QPoint &position);
    void download_preview_list();

    // Layout syncs, requested as often as needed and run once on the next pass of the event loop.
    void schedule_sync_header_height();
    void schedule_sync_splitter_limits();
    void init_splitter_sizes();
    void sync_splitter_limits();
    void sync_header_height();
    // Tighter margins for a short window, so the log below keeps a few lines beside the rows.
    void set_compact(bool compact);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void preview_clicked();
    void start_clicked();
    void confirm_clicked();
    void undo_clicked();
    // Every row of the current preview has been measured; the header sync that sizes the columns is
    // scheduled.
    void preview_fill_finished();
    // A line for the log, written past the verbose filter.
    void log_line(const QString &line);
    void status_message(const QString &text, int timeout_ms);
    // The list was saved in `folder` (its next save starts there).
    void list_saved_in(const QString &folder);
    // The photo pane was shown or hidden by the user.
    void photo_pane_toggled(bool shown);

private:
    struct RowNames {
        QString original;
        QString new_name;
    };
    RowNames row_names(int row) const;
    void fill_preview_chunk();
    void end_fill();
    void apply_fixed_line_height();
    void sync_scroll(QTableView *source, QTableView *target, int value);
    void sync_selection(QTableView *source, QTableView *target);
    int selected_row(QTableView *table) const;
    // The rows model's row behind a table's row, or -1.
    int source_row(int table_row) const;
    void apply_find();
    void update_row_count();
    // The photo pane follows the tables' current row (coalesced: a held arrow key moves it once
    // per pass of the event loop).
    void show_current_photo();
    void choose_unit_entry(int source);

    const FileDialogs &m_dialogs;
    QVBoxLayout *m_layout = nullptr;
    bool m_compact = false;
    QPushButton *m_preview_btn = nullptr;
    QPushButton *m_download_btn = nullptr;
    QPushButton *m_start_btn = nullptr;
    QPushButton *m_confirm_btn = nullptr;
    QPushButton *m_cancel_btn = nullptr;
    DottedSplitter *m_splitter = nullptr;
    QWidget *m_left_widget = nullptr;
    QWidget *m_right_widget = nullptr;
    QHBoxLayout *m_header_row_layout = nullptr;
    QWidget *m_left_header_widget = nullptr;
    QWidget *m_right_header_widget = nullptr;
    QLabel *m_left_header_label = nullptr;
    QLabel *m_right_header_label = nullptr;
    QWidget *m_header_spacer = nullptr;
    QTableView *m_left_table = nullptr;
    QTableView *m_right_table = nullptr;

    PreviewRowsModel *m_model = nullptr;
    PreviewFilterModel *m_filter = nullptr;
    QLineEdit *m_find_edit = nullptr;
    QComboBox *m_find_choice = nullptr;
    QLabel *m_row_count = nullptr;
    QPushButton *m_photo_btn = nullptr;
    PhotoPane *m_photo_pane = nullptr;
    PhotoThumbnails *m_thumbnails = nullptr;
    QTimer *m_photo_timer = nullptr;
    PreviewColumnModel *m_original_names = nullptr;
    PreviewColumnModel *m_new_names = nullptr;
    SkippedFiles m_skipped;
    QString m_selection_folder;
    QString m_list_folder;

    QTimer *m_fill_timer = nullptr;
    QTimer *m_header_sync_timer = nullptr;
    QTimer *m_splitter_sync_timer = nullptr;
    int m_fill_row = 0; // first row not yet measured
    // Widest text seen per table while measuring, and its row: the column width is set from that row
    // once, instead of measuring every row again.
    int m_widest_advance_left = -1;
    int m_widest_advance_right = -1;
    int m_widest_row_left = -1;
    int m_widest_row_right = -1;
    bool m_scroll_syncing = false;
    bool m_selection_syncing = false;
    bool m_sizes_syncing = false;
};
