#pragma once

#include "dialogs/preview_export.h"
#include "engine/job_results.h"

#include <QHash>

#include <QAbstractTableModel>

// The preview rows, held once for both tables. Each table shows one column of it through its own
// PreviewColumnModel, so what a screen reader finds in a table is exactly what the eye sees.
class PreviewRowsModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewRowsModel)

public:
    static constexpr int ORIGINAL_COLUMN = 0;
    static constexpr int NEW_COLUMN = 1;

    explicit PreviewRowsModel(QObject *parent = nullptr);

    // The rows are shared with the caller's list, not copied (Qt's lists share their data). Their
    // folders are shown relative to `base` when they come from several folders.
    void set_rows(const PreviewRows &rows, const QString &base = {});
    void clear();
    const PreviewRows &rows() const { return m_rows; }
    // The folder of each row relative to the selection, shown before the original name when the
    // rows come from several folders (empty: one folder, nothing shown).
    void set_base_folder(const QString &base);
    const QStringList &row_folders() const { return m_folders; }
    // The other files of the row's shot (the files that share its index), in row order.
    QList<int> shot_partners(int row) const;

    // What a cell shows: the name (after its folder, when shown), or the unchanged text in the
    // new-name column of an unchanged row; a sidecar or a file of a shot says so after the name.
    QString shown_text(int row, int column) const;
    // The whole name and what ties the row to its neighbours, for the cell's tooltip.
    QString tooltip_text(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    PreviewRows m_rows;
    QStringList m_folders;
    // The rows of each shot's files, by unit (only shots: a file alone has no partner).
    QHash<int, QList<int>> m_shot_rows;
};

// One column of the rows (the rows model, or the rows the find box keeps) as a model of its own: the
// table of original names and the table of new names each see a single column, with its title as
// the column's header.
class PreviewColumnModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewColumnModel)

public:
    PreviewColumnModel(
        QAbstractItemModel *rows, int source_column, const QString &title, QObject *parent = nullptr);

    int source_column() const { return m_column; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QAbstractItemModel *m_rows;
    int m_column;
    QString m_title;
};
