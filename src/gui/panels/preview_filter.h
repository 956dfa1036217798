#pragma once

#include "engine/job_results.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

class PreviewRowsModel;

// Which rows the preview shows beside the text looked for.
enum class PreviewRowChoice : quint8 { All, Renames, Unchanged, Sidecars, Shots };

// Whether a row is kept: its old or new name holds the text (any case; an empty text holds in
// every name) and it is of the kind chosen. A shot's files are the files of a Live Photo or of a
// raw + JPEG pair.
bool preview_row_kept(const PreviewRow &row, const QString &text, PreviewRowChoice choice);

// The preview's rows that the find box keeps, in their order, as one model both tables read: a
// row is kept or dropped in both tables alike, so they stay aligned row by row. Without a filter
// it passes every row through as it is, holding nothing of its own.
class PreviewFilterModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewFilterModel)

public:
    explicit PreviewFilterModel(PreviewRowsModel *rows, QObject *parent = nullptr);

    void set_filter(const QString &text, PreviewRowChoice choice);
    bool is_filtering() const { return m_filtering; }
    const QString &text() const { return m_text; }
    PreviewRowChoice choice() const { return m_choice; }

    // The rows model's row behind a shown row, or -1.
    int source_row(int row) const;
    // The shown row of a rows model's row, or -1 when it is not shown.
    int shown_row(int source) const;
    // Every row of the preview, shown or not.
    int total_rows() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // The rows shown or their number changed (after a filter or new rows).
    void shown_rows_changed();

private:
    QList<int> matching_rows(int first, int last) const;

    PreviewRowsModel *m_rows;
    QString m_text;
    PreviewRowChoice m_choice = PreviewRowChoice::All;
    bool m_filtering = false;
    // The rows model's rows that are shown, ascending (only while filtering).
    QList<int> m_shown;
    // While the rows model removes rows: the span of m_shown that goes with them.
    qsizetype m_removing_from = 0;
    qsizetype m_removing_to = 0;
};
