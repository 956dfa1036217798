#include "controllers/preview_table_controller.h"

#include "controllers/preview_export.h"
#include "presentation/dotted_splitter.h"
#include "window/media_renamer_app.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

QTableWidgetItem *make_cell(const QString &text, const QString &full_name)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (full_name.size() > PreviewTableController::PREVIEW_TOOLTIP_MIN_LENGTH)
        item->setToolTip(full_name);
    return item;
}

void scroll_to_top_left(QTableWidget *table)
{
    table->scrollToTop();
    table->horizontalScrollBar()->setValue(0);
}

} // namespace

PreviewTableController::PreviewTableController(MediaRenamerApp &app)
    : QObject(&app)
    , app(app)
{
    _preview_fill_timer = new QTimer(this);
    _preview_fill_timer->setSingleShot(true);
    _preview_fill_timer->setInterval(0);
    connect(_preview_fill_timer, &QTimer::timeout, this, &PreviewTableController::_fill_preview_chunk);
}

bool PreviewTableController::is_filling() const
{
    return _preview_fill_timer->isActive();
}

void PreviewTableController::display_preview(const PreviewRows &rows)
{
    app.preview_data = rows;
    QTableWidget *left = app.preview_left_table;
    QTableWidget *right = app.preview_right_table;
    if (left && right) {
        // A fill in progress has switched sorting off itself; the states it remembered stand.
        const bool was_filling = _preview_fill_timer->isActive();
        _preview_fill_timer->stop();
        _preview_fill_row = 0;
        if (!was_filling) {
            _preview_fill_prev_sort_left = left->isSortingEnabled();
            _preview_fill_prev_sort_right = right->isSortingEnabled();
        }
        const int count = int(rows.size());
        for (QTableWidget *table : {left, right}) {
            table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            scroll_to_top_left(table);
            table->setSortingEnabled(false);
            // Rows of an earlier preview must not show beside the new rows while those fill in.
            table->setRowCount(0);
        }
        // The height is set while the tables are empty: new rows take it as they come, where
        // setting it afterwards would walk every row once more.
        apply_preview_fixed_line_height();
        for (QTableWidget *table : {left, right})
            table->setRowCount(count);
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
    QTableWidget *left = app.preview_left_table;
    QTableWidget *right = app.preview_right_table;
    if (!left || !right)
        return;
    // The tables and the rows are kept the same length; the shortest bounds the fill all the same.
    const int total = std::min({left->rowCount(), right->rowCount(), int(app.preview_data.size())});
    if (total == 0 || _preview_fill_row >= total) {
        _end_fill();
        return;
    }
    const int first = _preview_fill_row;
    const int end = std::min(first + PREVIEW_FILL_CHUNK_ROWS, total);
    const QFontMetrics left_metrics = left->fontMetrics();
    const QFontMetrics right_metrics = right->fontMetrics();
    const QString unchanged = QString::fromUtf8(PREVIEW_UNCHANGED_TEXT);
    for (QTableWidget *table : {left, right}) {
        table->blockSignals(true);
        table->setUpdatesEnabled(false);
    }
    for (int row = first; row < end; ++row) {
        const PreviewRow &data = app.preview_data.at(row);
        const bool same = data.new_name == data.original;
        const QString &shown = same ? unchanged : data.new_name;
        left->setItem(row, 0, make_cell(data.original, data.original));
        right->setItem(row, 0, make_cell(shown, data.new_name));
        if (const int advance = left_metrics.horizontalAdvance(data.original); advance > _widest_advance_left) {
            _widest_advance_left = advance;
            _widest_row_left = row;
        }
        if (const int advance = right_metrics.horizontalAdvance(shown); advance > _widest_advance_right) {
            _widest_advance_right = advance;
            _widest_row_right = row;
        }
    }
    for (QTableWidget *table : {left, right}) {
        table->setUpdatesEnabled(true);
        table->blockSignals(false);
    }
    _preview_fill_row = end;
    emit preview_chunk_filled(first, end - first);
    if (_preview_fill_row < total) {
        _preview_fill_timer->start();
    } else {
        _end_fill();
        emit preview_fill_finished();
    }
}

void PreviewTableController::_end_fill()
{
    _preview_fill_timer->stop();
    if (app.preview_left_table)
        app.preview_left_table->setSortingEnabled(_preview_fill_prev_sort_left);
    if (app.preview_right_table)
        app.preview_right_table->setSortingEnabled(_preview_fill_prev_sort_right);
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
    for (QTableWidget *table : {app.preview_left_table, app.preview_right_table}) {
        if (!table)
            continue;
        table->setRowCount(0);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_to_top_left(table);
    }
}

void PreviewTableController::apply_preview_fixed_line_height()
{
    QTableWidget *first = app.preview_left_table ? app.preview_left_table : app.preview_right_table;
    if (!first)
        return;
    int point_size = first->font().pointSize();
    if (point_size <= 0)
        point_size = 9;
    // Tall enough for Latin and CJK names alike, and the same in both tables so rows stay aligned.
    int height = 0;
    for (const char *family : {"Consolas", "Microsoft YaHei UI", "Microsoft YaHei", "SimSun"}) {
        QFont font(QString::fromLatin1(family));
        font.setPointSize(point_size);
        height = std::max(height, QFontMetrics(font, first->viewport()).lineSpacing());
    }
    for (QTableWidget *table : {app.preview_left_table, app.preview_right_table}) {
        if (!table)
            continue;
        QHeaderView *rows = table->verticalHeader();
        rows->setMinimumSectionSize(height);
        rows->setSectionResizeMode(QHeaderView::Fixed);
        rows->setDefaultSectionSize(height);
    }
}

void PreviewTableController::sync_preview_tables_header_height()
{
    QTableWidget *left = app.preview_left_table;
    QTableWidget *right = app.preview_right_table;
    if (!left || !right)
        return;
    if (app.preview_header_spacer && app.preview_splitter)
        app.preview_header_spacer->setFixedWidth(app.preview_splitter->handleWidth());
    if (app.preview_header_row_layout && app.preview_splitter) {
        const QList<int> sizes = app.preview_splitter->sizes();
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
                if (header->height() != height || header->minimumHeight() != height || header->maximumHeight() != height)
                    header->setFixedHeight(height);
            }
        }
    }
    const std::pair<QTableWidget *, int> widest_rows[] = {{left, _widest_row_left}, {right, _widest_row_right}};
    for (const auto &[table, widest_row] : widest_rows) {
        const int viewport_width = table->viewport()->width();
        if (viewport_width <= 0)
            continue;
        int widest = -1;
        if (widest_row >= 0 && widest_row < table->rowCount())
            widest = table->sizeHintForIndex(table->model()->index(widest_row, 0)).width();
        const int width = std::max(viewport_width, std::max(widest, 0) + PREVIEW_COLUMN_EXTRA_PX);
        if (table->columnWidth(0) != width)
            table->setColumnWidth(0, width);
    }
}

void PreviewTableController::_sync_scroll(QTableWidget *source, QTableWidget *target, int value)
{
    if (!source || !target || app._preview_scroll_syncing)
        return;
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

void PreviewTableController::_sync_selection(QTableWidget *source, QTableWidget *target)
{
    if (!source || !target || app._preview_selection_syncing)
        return;
    const int row = source->currentRow();
    if (row < 0 || target->currentRow() == row)
        return;
    app._preview_selection_syncing = true;
    target->setCurrentCell(row, 0);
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
    // Straight into the view, past the verbose filter: these are the window's own lines.
    if (app.log_text)
        app.log_text->append(line);
}
