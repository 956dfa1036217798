/*
 * Decides which preview rows a text and a choice keep, and offers the kept rows as a table model
 * over the rows model. Without a filter, row numbers pass straight through and m_shown stays
 * empty; with one, m_shown lists the kept source rows in ascending order, which the binary
 * searches rely on. Insertions and removals in the rows model are repeated here in matching begin
 * and end pairs, and shown_rows_changed follows once the table is consistent again.
 */
#include "panels/preview_filter.h"

#include "panels/preview_rows_model.h"

#include <algorithm>

// A row has to pass the choice and then the text. The text may sit in the old or the new name, in
// any case: "img" keeps "IMG_1.jpg" whatever its new name is.
bool preview_row_kept(const PreviewRow &row, const QString &text, PreviewRowChoice choice)
{
    switch (choice) {
    case PreviewRowChoice::All:
        break;
    case PreviewRowChoice::Renames:
        if (row.new_name == row.original)
            return false;
        break;
    case PreviewRowChoice::Unchanged:
        if (row.new_name != row.original)
            return false;
        break;
    case PreviewRowChoice::Sidecars:
        if (row.role != UnitRole::Sidecar)
            return false;
        break;
    case PreviewRowChoice::Shots:
        if (row.role != UnitRole::ShotMember)
            return false;
        break;
    }
    return text.isEmpty() || row.original.contains(text, Qt::CaseInsensitive)
        || row.new_name.contains(text, Qt::CaseInsensitive);
}

PreviewFilterModel::PreviewFilterModel(PreviewRowsModel *rows, QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(rows)
{
    // The rows model only inserts and removes rows (and changes their folders' text). Each change
    // is passed on for the rows it touches that are shown.
    connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this,
        [this](const QModelIndex &, int first, int last) {
            // Unfiltered, rowCount() reads the rows model directly, so the insertion must be
            // announced before that model grows.
            if (!m_filtering)
                beginInsertRows(QModelIndex(), first, last);
        });
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        if (!m_filtering) {
            endInsertRows();
            emit shown_rows_changed();
            return;
        }
        const int count = last - first + 1;
        // The rows model has already grown, so kept rows from the insertion point on move up
        // first. With 1, 4, 6 shown and rows 3 to 4 inserted, the list becomes 1, 6, 8; if the new
        // row 4 matches, it goes in at position 1 and gives 1, 4, 6, 8.
        const auto at = std::lower_bound(m_shown.begin(), m_shown.end(), first);
        for (auto later = at; later != m_shown.end(); ++later)
            *later += count;
        const QList<int> added = matching_rows(first, last);
        if (!added.isEmpty()) {
            const int position = int(at - m_shown.begin());
            beginInsertRows(QModelIndex(), position, position + int(added.size()) - 1);
            m_shown.insert(position, added.size(), 0);
            std::copy(added.cbegin(), added.cend(), m_shown.begin() + position);
            endInsertRows();
        }
        emit shown_rows_changed();
    });
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex &, int first, int last) {
            if (!m_filtering) {
                beginRemoveRows(QModelIndex(), first, last);
                return;
            }
            // The removed source rows are turned into a range of shown positions, kept until
            // rowsRemoved arrives. With 1, 4, 6, 8 shown and rows 4 to 6 going, the range is 1 up
            // to but not including 3.
            m_removing_from = std::lower_bound(m_shown.cbegin(), m_shown.cend(), first) - m_shown.cbegin();
            m_removing_to = std::upper_bound(m_shown.cbegin(), m_shown.cend(), last) - m_shown.cbegin();
            // When none of the removed rows is shown, no removal is announced, as an empty range
            // is not a valid one.
            if (m_removing_to > m_removing_from)
                beginRemoveRows(QModelIndex(), int(m_removing_from), int(m_removing_to) - 1);
        });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        if (!m_filtering) {
            endRemoveRows();
            emit shown_rows_changed();
            return;
        }
        const int count = last - first + 1;
        if (m_removing_to > m_removing_from)
            m_shown.remove(m_removing_from, m_removing_to - m_removing_from);
        // Later rows close the gap even if nothing shown was removed: in the example 1, 8 becomes
        // 1, 5.
        for (auto later = m_shown.begin() + m_removing_from; later != m_shown.end(); ++later)
            *later -= count;
        if (m_removing_to > m_removing_from)
            endRemoveRows();
        m_removing_from = m_removing_to = 0;
        emit shown_rows_changed();
    });
    // The whole table is announced as changed, without mapping rows. The filter is not run again,
    // since it does not look at the folder.
    connect(rows, &QAbstractItemModel::dataChanged, this, [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
}

// Rows come out in ascending order, and a last row of -1, as for an empty model, gives an empty
// list.
QList<int> PreviewFilterModel::matching_rows(int first, int last) const
{
    QList<int> rows;
    const PreviewRows &all = m_rows->rows();
    for (int row = first; row <= last && row < all.size(); ++row) {
        if (preview_row_kept(all.at(row), m_text, m_choice))
            rows.append(row);
    }
    return rows;
}

void PreviewFilterModel::set_filter(const QString &text, PreviewRowChoice choice)
{
    if (text == m_text && choice == m_choice)
        return;
    m_text = text;
    m_choice = choice;
    const bool filtering = !text.isEmpty() || choice != PreviewRowChoice::All;
    // The rows leave and come back as rows, never as a reset: the tables keep their column widths.
    if (rowCount() > 0) {
        // The range is counted under the old filter; switching to an empty m_shown before the end
        // call makes rowCount() drop to 0 in step with it.
        beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
        m_filtering = true;
        m_shown.clear();
        endRemoveRows();
    }
    const int total = total_rows();
    if (filtering) {
        m_filtering = true;
        const QList<int> kept = matching_rows(0, total - 1);
        if (!kept.isEmpty()) {
            beginInsertRows(QModelIndex(), 0, int(kept.size()) - 1);
            m_shown = kept;
            endInsertRows();
        }
    } else {
        m_filtering = true; // rowCount() counts m_shown (empty) until the rows are inserted
        if (total > 0)
            beginInsertRows(QModelIndex(), 0, total - 1);
        // From here rowCount() answers with the rows model's count, so the switch belongs between
        // the begin and end calls.
        m_filtering = false;
        m_shown = QList<int>();
        if (total > 0)
            endInsertRows();
    }
    emit shown_rows_changed();
}

int PreviewFilterModel::source_row(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    return m_filtering ? m_shown.at(row) : row;
}

int PreviewFilterModel::shown_row(int source) const
{
    if (source < 0 || source >= total_rows())
        return -1;
    if (!m_filtering)
        return source;
    // With 1, 4, 6 shown, source row 4 is found at position 1, while 5 lands on the 6 and gives -1
    // because it is filtered out.
    const auto at = std::lower_bound(m_shown.cbegin(), m_shown.cend(), source);
    return at != m_shown.cend() && *at == source ? int(at - m_shown.cbegin()) : -1;
}

int PreviewFilterModel::total_rows() const
{
    return m_rows->rowCount();
}

int PreviewFilterModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    if (parent.isValid())
        return 0;
    return m_filtering ? int(m_shown.size()) : m_rows->rowCount();
}

int PreviewFilterModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows->columnCount();
}

QVariant PreviewFilterModel::data(const QModelIndex &index, int role) const
{
    // Only the row is translated; columns are the same in both models. An invalid index or a row
    // out of range gives an empty value.
    const int source = index.isValid() ? source_row(index.row()) : -1;
    return source < 0 ? QVariant() : m_rows->data(m_rows->index(source, index.column()), role);
}

Qt::ItemFlags PreviewFilterModel::flags(const QModelIndex &index) const
{
    const int source = index.isValid() ? source_row(index.row()) : -1;
    return source < 0 ? Qt::NoItemFlags : m_rows->flags(m_rows->index(source, index.column()));
}
