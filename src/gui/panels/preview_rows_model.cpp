#include "panels/preview_rows_model.h"

#include "dialogs/preview_export.h"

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
    beginInsertRows(QModelIndex(), 0, int(rows.size()) - 1);
    m_rows = rows;
    endInsertRows();
}

void PreviewRowsModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
    m_rows = PreviewRows();
    endRemoveRows();
}

QString PreviewRowsModel::shown_text(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const PreviewRow &data = m_rows.at(row);
    if (column == ORIGINAL_COLUMN)
        return data.original;
    return preview_shown_new_name(data);
}

int PreviewRowsModel::rowCount(const QModelIndex &parent) const
{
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
        if (name.size() > PREVIEW_TOOLTIP_MIN_LENGTH)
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
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

PreviewColumnModel::PreviewColumnModel(
    PreviewRowsModel *rows, int source_column, const QString &title, QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(rows)
    , m_column(source_column)
    , m_title(title)
{
    // The rows model only inserts and removes rows; each change is passed on as the same change.
    connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this,
        [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex &, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(rows, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &top_left, const QModelIndex &bottom_right, const QList<int> &roles) {
            if (top_left.column() <= m_column && m_column <= bottom_right.column())
                emit dataChanged(index(top_left.row(), 0), index(bottom_right.row(), 0), roles);
        });
}

int PreviewColumnModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows->rowCount();
}

int PreviewColumnModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant PreviewColumnModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0)
        return {};
    return m_rows->data(m_rows->index(index.row(), m_column), role);
}

QVariant PreviewColumnModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return m_title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags PreviewColumnModel::flags(const QModelIndex &index) const
{
    return m_rows->flags(index.isValid() ? m_rows->index(index.row(), m_column) : QModelIndex());
}
