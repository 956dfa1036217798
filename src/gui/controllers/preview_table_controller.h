#pragma once

#include "engine/rename_worker.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <optional>

class MediaRenamerApp;
class QTableWidget;
class QTimer;

// The two side-by-side preview tables: filling, scrolling and selection in step, row dialogs.
class PreviewTableController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewTableController)

public:
    static constexpr int PREVIEW_FILL_CHUNK_ROWS = 300;
    static constexpr int PREVIEW_TOOLTIP_MIN_LENGTH = 80; // names longer than this get a tooltip
    static constexpr int PREVIEW_COLUMN_EXTRA_PX = 8;

    explicit PreviewTableController(MediaRenamerApp &app);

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
    bool is_filling() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // One chunk of rows has been written into both tables.
    void preview_chunk_filled(int first_row, int row_count);
    // Every row of the current preview is in the tables.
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
    void _sync_scroll(QTableWidget *source, QTableWidget *target, int value);
    void _sync_selection(QTableWidget *source, QTableWidget *target);
    int _selected_row(QTableWidget *table) const;
    void _watch_table_keys();

    MediaRenamerApp &app;
    QTimer *_preview_fill_timer = nullptr;
    int _preview_fill_row = 0;
    bool _preview_fill_prev_sort_left = false;
    bool _preview_fill_prev_sort_right = false;
    // Widest text seen per table while filling, and its row: the column width is set from that
    // row once, instead of measuring every row again after the fill.
    int _widest_advance_left = -1;
    int _widest_advance_right = -1;
    int _widest_row_left = -1;
    int _widest_row_right = -1;
};
