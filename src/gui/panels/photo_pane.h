#pragma once

#include "thumbnails/thumbnail_paths.h"

#include <QCache>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class PhotoThumbnails;
class PreviewRowsModel;
class QLabel;
class QListWidget;
class QListWidgetItem;

// Beside the preview's tables: the selected row's file as a picture, upright, with its capture
// time and camera, and the other files of its unit (a Live Photo's video, a raw file's JPEG, the
// sidecars) as small entries that can be chosen. Pictures are asked for only for the row shown,
// its unit and the rows given ahead of time; whatever else is still waiting is dropped when the
// selection moves on, and a few MB of pictures at most are kept.
class PhotoPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhotoPane)

public:
    // The longest side of the pane's picture and of an entry's icon, in pixels.
    static constexpr int PICTURE_PX = 256;
    static constexpr int ENTRY_ICON_PX = 48;
    // Pictures kept for a quick way back, in KiB.
    static constexpr int KEPT_PICTURES_KIB = 4096;

    PhotoPane(PreviewRowsModel *rows, PhotoThumbnails *thumbnails, QWidget *parent = nullptr);

    // Shows a row of the rows model (-1: none) and asks ahead for the pictures of `ahead` (the rows
    // around it, as the tables show them). A hidden pane only notes the row.
    void show_row(int row, const QList<int> &ahead = {});
    int shown_row() const { return m_row; }

    QLabel *picture() const { return m_picture; }
    QLabel *caption() const { return m_caption; }
    QListWidget *unit_entries() const { return m_entries; }
    // The paths whose pictures are asked for and not answered yet.
    const QSet<QString> &waiting_paths() const { return m_waiting; }

signals:
    // An entry of the unit was chosen: the row of that file in the rows model.
    void entry_chosen(int row);

protected:
    void showEvent(QShowEvent *event) override;
    // A hidden pane waits for no picture.
    void hideEvent(QHideEvent *event) override;

private:
    struct Picture {
        QImage image;
        QString reason;
    };

    QString path_of(int row) const;
    QList<int> unit_rows(int row);
    void refresh();
    void show_picture(const QString &path);
    void set_entry_icon(QListWidgetItem *item, const QString &path);
    void want(const QString &path, ThumbnailSize size);
    void on_picture_ready(
        const QString &path, ThumbnailSize size, const QImage &image, const QString &reason);
    static QString key(const QString &path, ThumbnailSize size);

    PreviewRowsModel *m_rows;
    PhotoThumbnails *m_thumbnails;
    QLabel *m_picture = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_camera = nullptr;
    QLabel *m_entries_title = nullptr;
    QListWidget *m_entries = nullptr;
    int m_row = -1;
    QList<int> m_ahead;
    bool m_filling_entries = false;
    QCache<QString, Picture> m_pictures;
    QSet<QString> m_waiting;
    // The rows of each unit, built when a row is first shown: the rows of unit u are
    // m_unit_members[m_unit_start[u] .. m_unit_start[u + 1]).
    QList<int> m_unit_start;
    QList<int> m_unit_members;
    bool m_units_known = false;
};
