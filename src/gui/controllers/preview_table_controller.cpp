/*
 * Shows the rows of a preview in two tables over one shared model, finds the widest name of each
 * column in short timer passes, and keeps scrolling and the current row in step between the
 * tables. Displaying a preview replaces the model's rows in one go, resets the measuring state and
 * starts a zero-interval timer. Each pass resumes at the stored row, and the last one schedules
 * the header sync, which turns the two widest rows into column widths. Clearing the rows resets
 * the same state, so a stored row index is not used against a list it was not measured on.
 */
#include "controllers/preview_table_controller.h"

#include "controllers/preview_export.h"
#include "controllers/preview_rows_model.h"
#include "presentation/dotted_splitter.h"
#include "window/media_renamer_app.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

void scroll_to_top_left(QTableView *table)
{
    table->scrollToTop();
    // scrollToTop moves the table vertically only, so the horizontal bar goes back to its start by
    // itself.
    table->horizontalScrollBar()->setValue(0);
}

} // namespace

PreviewTableController::PreviewTableController(MediaRenamerApp &app)
    : QObject(&app)
    , app(app)
{
    // The model and the timer are children of the controller, and the controller is a child of the
    // window, so Qt deletes all of them along with the window.
    _preview_model = new PreviewRowsModel(this);
    _preview_fill_timer = new QTimer(this);
    // One shot per pass: a pass that leaves rows over starts the timer again itself. The zero
    // interval lets events that are already waiting run between two passes.
    _preview_fill_timer->setSingleShot(true);
    _preview_fill_timer->setInterval(0);
    connect(_preview_fill_timer, &QTimer::timeout, this, &PreviewTableController::_fill_preview_chunk);
}

void PreviewTableController::attach_tables()
{
    // Each pair names the column to hide, which is the opposite of the one the table shows.
    const std::pair<QTableView *, int> hidden[]
        = {{app.preview_left_table, PreviewRowsModel::NEW_COLUMN}, {app.preview_right_table, PreviewRowsModel::ORIGINAL_COLUMN}};
    for (const auto &[table, column] : hidden) {
        if (!table)
            continue;
        // Setting a model gives the view a new selection model, and connections made to the old
        // one would be lost. Every displayed preview comes through here again, so a table already
        // over this model keeps what it has.
        if (table->model() != _preview_model)
            table->setModel(_preview_model);
        table->setColumnHidden(column, true);
    }
}

int PreviewTableController::preview_column(const QTableView *table) const
{
    return table == app.preview_right_table ? PreviewRowsModel::NEW_COLUMN : PreviewRowsModel::ORIGINAL_COLUMN;
}

bool PreviewTableController::is_filling() const
{
    // A single-shot timer is no longer active while its own timeout runs, so this is true between
    // passes and already false for a slot of preview_fill_finished.
    return _preview_fill_timer->isActive();
}

void PreviewTableController::display_preview(const PreviewRows &rows)
{
    // The window's list and the model share one copy of the rows.
    app.preview_data = rows;
    QTableView *left = app.preview_left_table;
    QTableView *right = app.preview_right_table;
    // Without both tables the rows reach only the window's list; the log lines below are written
    // either way.
    if (left && right) {
        _preview_fill_timer->stop();
        _preview_fill_row = 0;
        attach_tables();
        for (QTableView *table : {left, right}) {
            // A bar shown in one table alone would make its viewport shorter than the other's, and
            // the rows would no longer line up at the end of the list.
            table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            scroll_to_top_left(table);
        }
        // Rows of an earlier preview leave first; the height is set while the tables are empty, so
        // the new rows take it as they come instead of every row being resized once more.
        _preview_model->clear();
        apply_preview_fixed_line_height();
        _preview_model->set_rows(rows);
        // -1 lies below any real advance, so the first measured row becomes the widest even when
        // its name is empty and measures 0.
        _widest_advance_left = _widest_advance_right = -1;
        _widest_row_left = _widest_row_right = -1;
        _watch_table_keys();
        _preview_fill_timer->start();
    }
    _write_log_line(QString());
    _write_log_line(QStringLiteral("Preview ready: %1 files").arg(rows.size()));
}

void PreviewTableController::_fill_preview_chunk()
{
    QTableView *left = app.preview_left_table;
    QTableView *right = app.preview_right_table;
    // Returning without starting the timer again ends the measuring when a table is gone.
    if (!left || !right)
        return;
    // The rows are all in the tables already; what takes passes is finding the widest name of each
    // column, a pass at a time so the window stays responsive.
    const PreviewRows &rows = _preview_model->rows();
    const int total = int(rows.size());
    // An empty list ends here on its first pass: the header sync is still scheduled, but
    // preview_fill_finished is not emitted.
    if (total == 0 || _preview_fill_row >= total) {
        _end_fill();
        return;
    }
    const QFontMetrics left_metrics = left->fontMetrics();
    const QFontMetrics right_metrics = right->fontMetrics();
    const QString unchanged = QString::fromUtf8(PREVIEW_UNCHANGED_TEXT);
    QElapsedTimer pass;
    pass.start();
    int row = _preview_fill_row;
    while (row < total) {
        const PreviewRow &data = rows.at(row);
        // Measures the text the right table shows, which for an unchanged row is the fixed text
        // and not the name.
        const QString &shown = data.new_name == data.original ? unchanged : data.new_name;
        // Only a strictly wider name takes over, so among equally wide names the first row is
        // kept.
        if (const int advance = left_metrics.horizontalAdvance(data.original); advance > _widest_advance_left) {
            _widest_advance_left = advance;
            _widest_row_left = row;
        }
        if (const int advance = right_metrics.horizontalAdvance(shown); advance > _widest_advance_right) {
            _widest_advance_right = advance;
            _widest_row_right = row;
        }
        ++row;
        // The clock is read every 64 rows, so a pass can overrun its limit by up to 64
        // measurements. If the 8 ms are up at row 130, the pass still goes on to 192, and the next
        // one starts there.
        if (row % 64 == 0 && pass.elapsed() >= PREVIEW_MEASURE_PASS_MS)
            break;
    }
    _preview_fill_row = row;
    if (_preview_fill_row < total) {
        _preview_fill_timer->start();
    } else {
        // The sync is scheduled before the signal goes out, so a slot can count on the column
        // widths being on their way.
        _end_fill();
        emit preview_fill_finished();
    }
}

void PreviewTableController::_end_fill()
{
    _preview_fill_timer->stop();
    app.schedule_sync_preview_header_height();
}

void PreviewTableController::clear_preview_rows()
{
    // A fill that is still scheduled belongs to rows that are gone.
    if (_preview_fill_timer->isActive())
        _end_fill();
    _preview_fill_row = 0;
    _widest_advance_left = _widest_advance_right = -1;
    _widest_row_left = _widest_row_right = -1;
    _preview_model->clear();
    for (QTableView *table : {app.preview_left_table, app.preview_right_table}) {
        if (!table)
            continue;
        // Empty tables show no horizontal bar; display_preview turns it on again.
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_to_top_left(table);
    }
}

void PreviewTableController::apply_preview_fixed_line_height()
{
    QTableView *first = app.preview_left_table ? app.preview_left_table : app.preview_right_table;
    if (!first)
        return;
    // A font sized in pixels reports a point size of -1, and setPointSize needs a positive number.
    int point_size = first->font().pointSize();
    if (point_size <= 0)
        point_size = 9;
    // Tall enough for Latin and CJK names alike, and the same in both tables so rows stay aligned.
    int height = 0;
    for (const char *family : {"Consolas", "Microsoft YaHei UI", "Microsoft YaHei", "SimSun"}) {
        QFont font(QString::fromLatin1(family));
        font.setPointSize(point_size);
        // The tallest line spacing of the four fonts wins. A family that is not installed is
        // replaced by Qt's closest match, so it still yields a usable height.
        height = std::max(height, QFontMetrics(font, first->viewport()).lineSpacing());
    }
    for (QTableView *table : {app.preview_left_table, app.preview_right_table}) {
        if (!table)
            continue;
        QHeaderView *rows = table->verticalHeader();
        rows->setMinimumSectionSize(height);
        // Fixed rows follow neither their contents nor the mouse, so one table cannot drift away
        // from the other's row height.
        rows->setSectionResizeMode(QHeaderView::Fixed);
        rows->setDefaultSectionSize(height);
    }
}

void PreviewTableController::sync_preview_tables_header_height()
{
    QTableView *left = app.preview_left_table;
    QTableView *right = app.preview_right_table;
    if (!left || !right)
        return;
    if (app.preview_header_spacer && app.preview_splitter)
        app.preview_header_spacer->setFixedWidth(app.preview_splitter->handleWidth());
    if (app.preview_header_row_layout && app.preview_splitter) {
        const QList<int> sizes = app.preview_splitter->sizes();
        // Items 0 and 2 of the header row get the splitter's proportions, so sizes of 600 and 400
        // become stretches 600 and 400. A collapsed pane reports 0 and is raised to 1 to keep a
        // share of the row.
        if (sizes.size() == 2) {
            app.preview_header_row_layout->setStretch(0, std::max(1, sizes.at(0)));
            app.preview_header_row_layout->setStretch(2, std::max(1, sizes.at(1)));
        }
    }
    if (app.preview_left_header_widget && app.preview_right_header_widget) {
        const int height = std::max(app.preview_left_header_widget->sizeHint().height(),
            app.preview_right_header_widget->sizeHint().height());
        if (height > 0) {
            for (QWidget *header : {app.preview_left_header_widget, app.preview_right_header_widget}) {
                // The limits are compared as well as the height, because a header can have the
                // right height for the moment without being fixed to it.
                if (header->height() != height || header->minimumHeight() != height || header->maximumHeight() != height)
                    header->setFixedHeight(height);
            }
        }
    }
    const std::pair<QTableView *, int> widest_rows[] = {{left, _widest_row_left}, {right, _widest_row_right}};
    for (const auto &[table, widest_row] : widest_rows) {
        // A table that has not been laid out yet has no usable width and waits for a later sync.
        const int viewport_width = table->viewport()->width();
        if (viewport_width <= 0)
            continue;
        const int column = preview_column(table);
        int widest = -1;
        // The widest row is -1 before any measuring; the upper bound keeps a stale index from
        // reaching the model.
        if (widest_row >= 0 && widest_row < _preview_model->rowCount())
            widest = table->sizeHintForIndex(_preview_model->index(widest_row, column)).width();
        // The column fills at least the viewport. With a viewport of 500, a widest hint of 620
        // gives 628, while a hint of 300 gives 500, as does a table with nothing measured.
        const int width = std::max(viewport_width, std::max(widest, 0) + PREVIEW_COLUMN_EXTRA_PX);
        if (table->columnWidth(column) != width)
            table->setColumnWidth(column, width);
    }
}

void PreviewTableController::_sync_scroll(QTableView *source, QTableView *target, int value)
{
    if (!source || !target || app._preview_scroll_syncing)
        return;
    // Moving the target's bar makes it report a change of its own; while the flag is set, that
    // echo returns at the check above instead of scrolling the source again.
    app._preview_scroll_syncing = true;
    target->verticalScrollBar()->setValue(value);
    app._preview_scroll_syncing = false;
}

void PreviewTableController::on_preview_left_scroll_changed(int value)
{
    _sync_scroll(app.preview_left_table, app.preview_right_table, value);
}

void PreviewTableController::on_preview_right_scroll_changed(int value)
{
    _sync_scroll(app.preview_right_table, app.preview_left_table, value);
}

void PreviewTableController::_sync_selection(QTableView *source, QTableView *target)
{
    if (!source || !target || app._preview_selection_syncing)
        return;
    const int row = source->currentIndex().row();
    // No current row leaves the target alone, and a target already on the same row needs no
    // change.
    if (row < 0 || target->currentIndex().row() == row)
        return;
    app._preview_selection_syncing = true;
    // The index uses the target's own column, since the source's column is hidden there. The flag
    // stops the target's selection change from coming back.
    target->setCurrentIndex(_preview_model->index(row, preview_column(target)));
    target->selectRow(row);
    app._preview_selection_syncing = false;
}

void PreviewTableController::on_preview_left_selection_changed()
{
    _sync_selection(app.preview_left_table, app.preview_right_table);
}

void PreviewTableController::on_preview_right_selection_changed()
{
    _sync_selection(app.preview_right_table, app.preview_left_table);
}

void PreviewTableController::_write_log_line(const QString &line)
{
    // Straight into the view, past the verbose filter, after the worker lines still buffered.
    app.append_log_direct(line);
}
