#pragma once

#include "records/app_types.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QLabel;
class QPlainTextEdit;

// The lines that tell why a preview row got its name: the capture time used and where it came
// from, Live Photo pairing, panorama, video length and camera make.
QStringList preview_row_reasons(const FileInfo &record);

// What ties a row to other rows: the files of its raw + still shot, the sidecars that are renamed
// with it, or, on a sidecar's own row, its media file.
struct PreviewRowLinks {
    QStringList shot_members;                    // every file of the shot, this one included
    QList<std::pair<QString, QString>> sidecars; // (name, new name)
    QString sidecar_of;
};

// The lines of the details dialog that tell of these ties; empty when there are none.
QStringList preview_row_link_lines(const PreviewRowLinks &links);

// Whether the details dialog tries to show a picture of this file: only formats Qt reads itself.
bool preview_row_has_picture_format(const QString &path);

// Both names of one preview row in full, with copy buttons, and why the row got its name.
class PreviewRowDetailsDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewRowDetailsDialog)

public:
    // `record` is the record behind the row, when the window still holds it.
    PreviewRowDetailsDialog(QWidget *parent, const QString &original, const QString &new_name,
        const std::optional<FileInfo> &record = std::nullopt, const PreviewRowLinks &links = {});

    QString reasons_text() const;
    // The picture once it has been read (null until then, and for files without one).
    QImage picture() const { return m_picture; }

signals:
    void picture_loaded();

private:
    void set_picture(const QImage &image);
    void start_picture_load(const QString &path);

    QPlainTextEdit *m_original = nullptr;
    QPlainTextEdit *m_new = nullptr;
    QLabel *m_reasons = nullptr;
    QLabel *m_picture_label = nullptr;
    QImage m_picture;
};

// Both names of one preview row, with the changed middle of each highlighted.
class PreviewRowDiffDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewRowDiffDialog)

public:
    PreviewRowDiffDialog(QWidget *parent, const QString &original, const QString &new_name);

    static QString _build_html(const QString &original, const QString &new_name);
    QString html() const { return m_html; }

private:
    QString m_html;
};
