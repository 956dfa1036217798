#pragma once

#include "engine/rename_worker.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <optional>

class MediaRenamerApp;
class PreviewRowsModel;
class QTableView;
class QTimer;

// The two side-by-side preview tables, two views over one model of the rows: showing the rows,
// sizing the columns, scrolling and selection in step, row dialogs.
class PreviewTableController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewTableController)

public:
    static constexpr int PREVIEW_TOOLTIP_MIN_LENGTH = 80; // names longer than this get a tooltip
    static constexpr int PREVIEW_COLUMN_EXTRA_PX = 8;
    // The widest name is looked for over several passes of the event loop, this long each at most.
    static constexpr int PREVIEW_MEASURE_PASS_MS = 8;

    explicit PreviewTableController(MediaRenamerApp &app);

    // Puts the tables over the one model of the rows, each showing its own column. Called once the
    // tables exist, before their signals are connected.
    void attach_tables();
    PreviewRowsModel *preview_model() const { return _preview_model; }
    // The model column a table shows: the original names on the left, the new names on the right.
    int preview_column(const QTableView *table) const;

    void display_preview(const PreviewRows &rows);
    void clear_preview_rows();
    void apply_preview_fixed_line_height();
    void sync_preview_tables_header_height();
    void on_preview_left_scroll_changed(int value);
    void on_preview_right_scroll_changed(int value);
    void on_preview_left_selection_changed();
    void on_preview_right_selection_changed();
    void open_preview_row_details(int row);
    void open_preview_row_diff(int row);
    void show_preview_context_menu(const QString &side, const QPoint &position);
    void download_preview_list();

    // The record behind a row, found by the row's original name; absent when the window holds none.
    std::optional<FileInfo> preview_record_for_row(int row) const;
    // The rows are shown at once; the widest name, which sizes the columns, is still being looked for.
    bool is_filling() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // Every row of the current preview has been measured; the header sync that sizes the columns
    // is scheduled.
    void preview_fill_finished();

private:
    struct RowNames {
        QString original;
        QString new_name;
    };
    RowNames row_names(int row) const;
    void _fill_preview_chunk();
    void _end_fill();
    void _write_log_line(const QString &line);
    void _sync_scroll(QTableView *source, QTableView *target, int value);
    void _sync_selection(QTableView *source, QTableView *target);
    int _selected_row(QTableView *table) const;
    void _watch_table_keys();

    MediaRenamerApp &app;
    PreviewRowsModel *_preview_model = nullptr;
    QTimer *_preview_fill_timer = nullptr;
    int _preview_fill_row = 0; // first row not yet measured
    // Widest text seen per table while measuring, and its row: the column width is set from that
    // row once, instead of measuring every row again.
    int _widest_advance_left = -1;
    int _widest_advance_right = -1;
    int _widest_row_left = -1;
    int _widest_row_right = -1;
};
