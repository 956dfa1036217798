#pragma once

#include "engine/rename_worker.h"

#include <QObject>
#include <QPoint>
#include <QString>

class MediaRenamerApp;

// The two side-by-side preview tables: filling, scrolling and selection in step, row dialogs.
class PreviewTableController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewTableController)

public:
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

private:
    MediaRenamerApp &app;
};
