#pragma once

#include "engine/rename_worker.h"

#include <QAbstractTableModel>

// The preview rows, held once for both tables: each table is a view over this model that shows one
// of its columns (the current names on the left, the new names on the right).
class PreviewRowsModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewRowsModel)

public:
    static constexpr int ORIGINAL_COLUMN = 0;
    static constexpr int NEW_COLUMN = 1;

    explicit PreviewRowsModel(QObject *parent = nullptr);

    // The rows are shared with the caller's list, not copied (Qt's lists share their data).
    void set_rows(const PreviewRows &rows);
    void clear();
    const PreviewRows &rows() const { return m_rows; }

    // What a cell shows: the name, or the unchanged text in the new-name column of an unchanged row.
    QString shown_text(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    PreviewRows m_rows;
};
