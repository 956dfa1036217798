/*
 * Serves the preview's rows to Qt views as a flat, read-only table with two columns, the original
 * name and the new one. set_rows() replaces the whole list by a removal and an insertion, and each
 * change to m_rows sits between Qt's begin and end calls so that attached views stay in step.
 * data() takes the cell text from shown_text() but tooltips straight from the row.
 */
#include "controllers/preview_rows_model.h"

#include "controllers/preview_export.h"
#include "controllers/preview_table_controller.h"

PreviewRowsModel::PreviewRowsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void PreviewRowsModel::set_rows(const PreviewRows &rows)
{
    // Rows leave and arrive as rows, never as a reset: the views keep their columns, which column
    // each hides, and its width.
    clear();
    if (rows.isEmpty())
        return;
    // Qt's range includes its last row: three rows are announced as 0 to 2. An empty list would
    // give 0 to -1, hence the early return.
    beginInsertRows(QModelIndex(), 0, int(rows.size()) - 1);
    m_rows = rows;
    endInsertRows();
}

void PreviewRowsModel::clear()
{
    // An empty model has no valid range to announce, so views are told nothing.
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
    m_rows = PreviewRows();
    endRemoveRows();
}

QString PreviewRowsModel::shown_text(int row, int column) const
{
    // A row outside the list gives an empty string; any column but the original's gives the new
    // name.
    if (row < 0 || row >= m_rows.size())
        return {};
    const PreviewRow &data = m_rows.at(row);
    if (column == ORIGINAL_COLUMN)
        return data.original;
    return preview_shown_new_name(data);
}

int PreviewRowsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PreviewRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant PreviewRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const PreviewRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shown_text(index.row(), index.column());
    case Qt::ToolTipRole: {
        // The full name, also for an unchanged row whose cell shows the unchanged text.
        const QString &name = index.column() == ORIGINAL_COLUMN ? row.original : row.new_name;
        // Names up to and including the limit get no tooltip.
        if (name.size() > PreviewTableController::PREVIEW_TOOLTIP_MIN_LENGTH)
            return name;
        return {};
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags PreviewRowsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The editable flag is left out, so views do not open an editor on a cell.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
