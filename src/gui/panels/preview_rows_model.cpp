/*
 * Serves the preview's rows as a two-column table and hands single columns of it to separate
 * views. set_rows replaces the rows, the folder shown for each and the lookup of shot files
 * together, between the begin and end calls that views rely on. Cell texts and tooltips are not
 * stored but built from these on each request. A column model holds no rows of its own: it repeats
 * its source's change signals and forwards each read with the column number swapped, so the source
 * has to outlive it.
 */
#include "panels/preview_rows_model.h"

#include "dialogs/preview_export.h"

#include <QCoreApplication>
#include <QDir>

PreviewRowsModel::PreviewRowsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void PreviewRowsModel::set_rows(const PreviewRows &rows, const QString &base)
{
    // Rows leave and arrive as rows, never as a reset: the views keep their columns, which column
    // each hides, and its width.
    clear();
    // An empty list ends here, already cleared: going on would announce rows 0 to -1, which is not
    // a valid range.
    if (rows.isEmpty())
        return;
    beginInsertRows(QModelIndex(), 0, int(rows.size()) - 1);
    m_rows = rows;
    // Folders and the shot lookup are filled before endInsertRows, because views may ask for texts
    // as soon as that call signals them.
    m_folders = preview_relative_folders(m_rows, base);
    // Rows are visited in ascending order, so each list is sorted: shot files of unit 7 in rows 4,
    // 5 and 6 give 7 -> [4, 5, 6].
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).role == UnitRole::ShotMember)
            m_shot_rows[m_rows.at(row).unit_id].append(row);
    }
    endInsertRows();
}

// The base is used but not kept, so a later set_rows works with the base passed to it, not this
// one.
void PreviewRowsModel::set_base_folder(const QString &base)
{
    m_folders = preview_relative_folders(m_rows, base);
    // With no rows there is no cell to name as the changed range. Otherwise the range spans both
    // columns, so the column models of either table pass it on.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 1));
}

QList<int> PreviewRowsModel::shot_partners(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).role != UnitRole::ShotMember)
        return {};
    // value() returns a copy, so taking the row itself out leaves the lookup intact. With unit 7
    // in rows 4, 5 and 6, row 5 gets [4, 6].
    QList<int> partners = m_shot_rows.value(m_rows.at(row).unit_id);
    partners.removeAll(row);
    return partners;
}

void PreviewRowsModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
    m_rows = PreviewRows();
    m_folders.clear();
    m_shot_rows.clear();
    endRemoveRows();
}

// Any column other than ORIGINAL_COLUMN is treated as the new name. The note is added last: folder
// Paris, name IMG_1.XMP and role Sidecar give "Paris/IMG_1.XMP  (sidecar)" where the separator is
// a slash.
QString PreviewRowsModel::shown_text(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const PreviewRow &data = m_rows.at(row);
    QString text;
    if (column == ORIGINAL_COLUMN) {
        const QString folder = m_folders.value(row);
        text = folder.isEmpty() ? data.original : folder + QDir::separator() + data.original;
    } else {
        text = preview_shown_new_name(data);
    }
    switch (data.role) {
    case UnitRole::Sidecar:
        return text + QCoreApplication::translate("PreviewPanel", "  (sidecar)");
    case UnitRole::ShotMember:
        return text + QCoreApplication::translate("PreviewPanel", "  (one shot)");
    case UnitRole::Media:
        break;
    }
    return text;
}

QString PreviewRowsModel::tooltip_text(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const PreviewRow &data = m_rows.at(row);
    // The full name, also for an unchanged row whose cell shows the unchanged text.
    QString tip = column == ORIGINAL_COLUMN ? data.original : data.new_name;
    if (column == ORIGINAL_COLUMN && !m_folders.value(row).isEmpty())
        tip += u'\n' + QCoreApplication::translate("PreviewPanel", "Folder: %1").arg(m_folders.value(row));
    if (data.role == UnitRole::Sidecar) {
        tip += u'\n'
            + QCoreApplication::translate("PreviewPanel", "Sidecar of %1: it follows that file's new name.")
                  .arg(data.sidecar_of);
    } else if (data.role == UnitRole::ShotMember) {
        QStringList others;
        for (int other : shot_partners(row))
            others.append(m_rows.at(other).original);
        tip += u'\n'
            + QCoreApplication::translate("PreviewPanel", "One shot with %1: they share one index.")
                  .arg(others.join(QStringLiteral(", ")));
    }
    return tip;
}

int PreviewRowsModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PreviewRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant PreviewRowsModel::data(const QModelIndex &index, int role) const
{
    // Only the row is checked against the size here; roles without a case return an empty value,
    // which leaves the view its defaults.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return shown_text(index.row(), index.column());
    case Qt::ToolTipRole:
        return tooltip_text(index.row(), index.column());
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
    QAbstractItemModel *rows, int source_column, const QString &title, QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(rows)
    , m_column(source_column)
    , m_title(title)
{
    // The rows model only inserts and removes rows; each change is passed on as the same change.
    connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this,
        [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    // Each end call must pair with the begin call made by the matching "about to" signal. Row
    // numbers pass through unchanged, as row N here is row N of the source.
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex &, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(rows, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &top_left, const QModelIndex &bottom_right, const QList<int> &roles) {
            // A change is passed on only if its range covers this model's column, and is then
            // reported as column 0. A change of column 0 alone is dropped by the model of column
            // 1.
            if (top_left.column() <= m_column && m_column <= bottom_right.column())
                emit dataChanged(index(top_left.row(), 0), index(bottom_right.row(), 0), roles);
        });
}

int PreviewColumnModel::rowCount(const QModelIndex &parent) const
{
    // Read from the source on each call, so there is no count here that could fall behind it.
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
    // Other sections, orientations and roles get Qt's default, such as row numbers for a vertical
    // header.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags PreviewColumnModel::flags(const QModelIndex &index) const
{
    return m_rows->flags(index.isValid() ? m_rows->index(index.row(), m_column) : QModelIndex());
}
