/*
 * Shows one row of the rows model as a picture with its capture time and camera, and lists the
 * files of its unit as entries. show_row notes the row and refresh rebuilds the pane from it:
 * requests that no longer matter are cancelled, the texts and entries are filled, and pictures
 * come from m_pictures or give way to a type icon. Missing pictures go out through want;
 * on_picture_ready stores each answer and redraws the places that show its path. Rows are plain
 * numbers, so an insertion or removal in the model resets the unit table, the pictures and the
 * shown row.
 */
#include "panels/photo_pane.h"

#include "naming/camera_clock.h"

#include "engine/job_results.h"
#include "panels/photo_thumbnails.h"
#include "panels/preview_rows_model.h"
#include "presentation/ui_builder_main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPixmap>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// "2023-05-01 12:30:05"; a file dated by its folder shows the folder's day alone.
QString shown_capture_time(const FileInfo &record)
{
    return record.capture_time.to_string(record.is_folder_date_fallback ? QStringLiteral("yyyy-MM-dd")
                                                                       : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Tries the theme's icon for the exact type, then the one for its wider kind, and ends at the
// style's plain file icon, so a desktop without an icon theme still shows something.
QIcon type_icon(const QString &path, const QStyle *style)
{
    // Matching by extension looks at the name alone, so the file's content is not read on the
    // window thread.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const QIcon fallback = style->standardIcon(QStyle::SP_FileIcon);
    return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), fallback));
}

// An empty note stands for a media file, whose entry then shows the bare name.
QString role_note(UnitRole role)
{
    switch (role) {
    case UnitRole::Sidecar:
        return QCoreApplication::translate("PhotoPane", "sidecar");
    case UnitRole::ShotMember:
        return QCoreApplication::translate("PhotoPane", "one shot");
    case UnitRole::Media:
        break;
    }
    return {};
}

} // namespace

PhotoPane::PhotoPane(PreviewRowsModel *rows, PhotoThumbnails *thumbnails, QWidget *parent)
    : QWidget(parent)
    , m_rows(rows)
    , m_thumbnails(thumbnails)
    , m_pictures(KEPT_PICTURES_KIB)
{
    setObjectName(QStringLiteral("photo_pane"));
    QVBoxLayout *layout = vbox(this, 0, 0, 0, 0, 4);
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("photo_pane_picture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(ENTRY_ICON_PX * 3, ENTRY_ICON_PX * 3);
    // The layout ignores the pixmap's width, so a wide picture cannot push the pane wider;
    // show_picture fits it to the width the label gets.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Reachable with Tab, so a screen reader says whose photo it is.
    m_picture->setFocusPolicy(Qt::StrongFocus);
    m_name = new QLabel;
    m_name->setWordWrap(true);
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_caption = new QLabel;
    m_caption->setWordWrap(true);
    m_camera = new QLabel;
    m_camera->setWordWrap(true);
    m_entries_title = new QLabel(QCoreApplication::translate("PhotoPane", "Files of this unit:"));
    m_entries = new QListWidget;
    m_entries->setObjectName(QStringLiteral("photo_pane_unit"));
    m_entries->setAccessibleName(QCoreApplication::translate("PhotoPane", "Files of this unit"));
    m_entries->setIconSize(QSize(ENTRY_ICON_PX, ENTRY_ICON_PX));
    m_entries->setSelectionMode(QAbstractItemView::SingleSelection);
    m_entries->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    m_entries_title->setBuddy(m_entries);
    layout->addWidget(m_picture);
    layout->addWidget(m_name);
    layout->addWidget(m_caption);
    layout->addWidget(m_camera);
    layout->addWidget(m_entries_title);
    layout->addWidget(m_entries, 1);
    setMinimumWidth(ENTRY_ICON_PX * 3);

    connect(m_thumbnails, &PhotoThumbnails::picture_ready, this, &PhotoPane::on_picture_ready);
    // Clearing and refilling the list moves its current row too; refresh holds m_filling_entries
    // meanwhile, so those moves are not announced as a choice. An entry of -1 means the list has
    // no current item.
    connect(m_entries, &QListWidget::currentRowChanged, this, [this](int entry) {
        if (m_filling_entries || entry < 0)
            return;
        const int row = m_entries->item(entry)->data(Qt::UserRole).toInt();
        if (row != m_row)
            emit entry_chosen(row);
    });
    // Rows that come or go end what the pane shows: their numbers now mean other files, and the
    // files themselves may have changed (a new preview after a rename).
    const auto rows_changed = [this] {
        // The table and the pictures go first, because show_row may refresh at once and would
        // still read them. With no row and nothing ahead, that refresh also cancels what is
        // waiting.
        m_units_known = false;
        m_pictures.clear();
        show_row(-1);
    };
    connect(m_rows, &QAbstractItemModel::rowsInserted, this, rows_changed);
    connect(m_rows, &QAbstractItemModel::rowsRemoved, this, rows_changed);
    // m_row is still -1 here, so this sets up the state without a photo.
    refresh();
}

// The result is also the key for m_waiting and m_pictures, so one file has to give the same text
// each time. Cleaning merges doubled separators: folder "/photos/" and name "a.jpg" give
// "/photos/a.jpg". A row outside the model gives an empty path.
QString PhotoPane::path_of(int row) const
{
    const PreviewRows &rows = m_rows->rows();
    if (row < 0 || row >= rows.size())
        return {};
    const PreviewRow &data = rows.at(row);
    if (data.folder.isEmpty())
        return data.original;
    return QDir::cleanPath(QDir::fromNativeSeparators(data.folder) + u'/' + data.original);
}

// Returns the rows that share the row's unit, itself included, in row order. The first call after
// a change of rows sorts all rows by unit in a few passes; later calls just cut a slice out of
// that table.
QList<int> PhotoPane::unit_rows(int row)
{
    const PreviewRows &rows = m_rows->rows();
    if (row < 0 || row >= rows.size())
        return {};
    const int unit = rows.at(row).unit_id;
    // A negative id means the row belongs to no unit, so it stands alone.
    if (unit < 0)
        return { row };
    if (!m_units_known) {
        // Counted once per preview: the rows of each unit in row order.
        int units = 0;
        for (const PreviewRow &data : rows)
            units = std::max(units, data.unit_id + 1);
        // Each count is stored one slot late, to leave room for the running sum. With unit ids 0,
        // 1, 0, -1 in rows 0 to 3, the list holds 0, 2, 1 after counting.
        m_unit_start.fill(0, units + 1);
        for (const PreviewRow &data : rows) {
            if (data.unit_id >= 0)
                ++m_unit_start[data.unit_id + 1];
        }
        // The running sum turns counts into starts: 0, 2, 1 becomes 0, 2, 3. Unit 0 then owns
        // places 0 and 1, unit 1 owns place 2, and the last value is the number of rows that have
        // a unit.
        for (int u = 0; u < units; ++u)
            m_unit_start[u + 1] += m_unit_start[u];
        m_unit_members.fill(-1, m_unit_start.value(units));
        // The copy advances as the places fill up, while m_unit_start keeps the starts. The
        // example ends with the members 0, 2, 1.
        QList<int> next = m_unit_start;
        for (int r = 0; r < rows.size(); ++r) {
            if (const int u = rows.at(r).unit_id; u >= 0)
                m_unit_members[next[u]++] = r;
        }
        m_units_known = true;
    }
    // An id beyond the table has no range to read.
    if (unit + 1 >= m_unit_start.size())
        return { row };
    return m_unit_members.mid(m_unit_start.at(unit), m_unit_start.at(unit + 1) - m_unit_start.at(unit));
}

void PhotoPane::show_row(int row, const QList<int> &ahead)
{
    // After this m_row is a row of the model or -1. The rows ahead are kept unchecked: path_of
    // turns a bad one into an empty path, which want skips.
    m_row = row >= 0 && row < m_rows->rows().size() ? row : -1;
    m_ahead = ahead;
    if (isVisible())
        refresh();
}

void PhotoPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

// m_row and m_ahead stay, so that showEvent can ask again for what is still missing.
void PhotoPane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    for (const QString &path : std::as_const(m_waiting))
        m_thumbnails->cancel(path);
    m_waiting.clear();
}

// The size comes first and is all digits, so a path that holds the separator itself cannot be
// mistaken for another key.
QString PhotoPane::key(const QString &path, ThumbnailSize size)
{
    return QString::number(int(size)) + u'|' + path;
}

void PhotoPane::want(const QString &path, ThumbnailSize size)
{
    if (path.isEmpty())
        return;
    // A stored failure counts as well: a file that gave no picture is not asked again while its
    // answer is kept.
    if (m_pictures.contains(key(path, size)))
        return;
    m_waiting.insert(path);
    m_thumbnails->request(path, size);
}

// The order sets what is asked for first: the row's own large picture, then small ones for the
// rest of its unit, then the rows ahead. Every step reads m_row, so calling it again for the same
// row just rebuilds the same view.
void PhotoPane::refresh()
{
    const PreviewRows &rows = m_rows->rows();
    const bool shown = m_row >= 0 && m_row < rows.size();
    const QList<int> unit = shown ? unit_rows(m_row) : QList<int>();

    // What is still asked for and no longer wanted is dropped, before the new requests queue up.
    QSet<QString> wanted;
    if (isVisible() && shown) {
        wanted.insert(path_of(m_row));
        for (int member : unit)
            wanted.insert(path_of(member));
        for (int near : std::as_const(m_ahead))
            wanted.insert(path_of(near));
    }
    // Requests are cancelled by path, whatever their size, so a path that is still wanted in some
    // role keeps all of its requests.
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (wanted.contains(*it)) {
            ++it;
            continue;
        }
        m_thumbnails->cancel(*it);
        it = m_waiting.erase(it);
    }

    // Both ways out of this method have to lower the flag again, or later choices in the list
    // would go unannounced.
    m_filling_entries = true;
    m_entries->clear();
    if (!shown) {
        m_picture->clear();
        m_picture->setToolTip(QString());
        m_picture->setAccessibleName(QCoreApplication::translate("PhotoPane", "No photo"));
        m_name->clear();
        m_caption->setText(QCoreApplication::translate("PhotoPane", "Select a row to see its photo."));
        m_camera->clear();
        m_entries_title->hide();
        m_entries->hide();
        m_filling_entries = false;
        return;
    }
    const PreviewRow &data = rows.at(m_row);
    const QString path = path_of(m_row);
    m_picture->setAccessibleName(QCoreApplication::translate("PhotoPane", "Photo of %1").arg(data.original));
    m_name->setText(data.original);
    // A sidecar's row holds its media file's record: the time and camera are that file's.
    if (data.record && data.record->capture_time.date().isValid()) {
        const QString time = shown_capture_time(*data.record);
        m_caption->setText(data.record->is_folder_date_fallback
                ? QCoreApplication::translate("PhotoPane", "Captured: %1 (the folder's date)").arg(time)
                : QCoreApplication::translate("PhotoPane", "Captured: %1").arg(time));
    } else {
        m_caption->setText(QCoreApplication::translate("PhotoPane", "Capture time unknown"));
    }
    // The unknown name serves as the mark for a missing camera, both for a row without a record
    // and for tags that lead to that name.
    const QString camera = data.record ? camera_model_name(camera_tags(*data.record)) : unknown_camera_name();
    m_camera->setText(camera != unknown_camera_name()
            ? QCoreApplication::translate("PhotoPane", "Camera: %1").arg(camera)
            : QCoreApplication::translate("PhotoPane", "Camera unknown"));

    if (isVisible())
        want(path, ThumbnailSize::Large);
    // Draws from what is stored now, which may be just the type's icon; on_picture_ready draws
    // again when the answer comes.
    show_picture(path);

    const bool several = unit.size() > 1;
    m_entries_title->setVisible(several);
    m_entries->setVisible(several);
    if (several) {
        for (int member : unit) {
            const PreviewRow &file = rows.at(member);
            const QString note = role_note(file.role);
            auto *item = new QListWidgetItem(
                note.isEmpty() ? file.original : QStringLiteral("%1 (%2)").arg(file.original, note),
                m_entries);
            // The entry carries its row in the rows model, since its place in this list says
            // nothing about it.
            item->setData(Qt::UserRole, member);
            const QString member_path = path_of(member);
            // The shown row was already asked for in the large size, and set_entry_icon can use
            // that picture for its entry.
            if (isVisible() && member != m_row)
                want(member_path, ThumbnailSize::Normal);
            set_entry_icon(item, member_path);
            if (member == m_row)
                m_entries->setCurrentItem(item);
        }
    }
    m_filling_entries = false;
    // The rows around, ahead of time, after the unit's own pictures.
    if (isVisible()) {
        for (int near : std::as_const(m_ahead))
            want(path_of(near), ThumbnailSize::Large);
    }
}

void PhotoPane::show_picture(const QString &path)
{
    const Picture *picture = m_pictures.object(key(path, ThumbnailSize::Large));
    if (picture && !picture->image.isNull()) {
        // As wide as the pane allows, never wider than the picture.
        const int room = std::max(m_picture->contentsRect().width(), ENTRY_ICON_PX * 3);
        const QImage &image = picture->image;
        m_picture->setPixmap(QPixmap::fromImage(image.width() > room || image.height() > room
                ? image.scaled(room, room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : image));
        m_picture->setToolTip(QString());
        return;
    }
    // No picture (yet, or at all): the type's icon, and why when the file gave none.
    const int side = ENTRY_ICON_PX * 2;
    m_picture->setPixmap(type_icon(path, style()).pixmap(side, side));
    // A missing entry means no answer yet and leaves the tooltip empty; an entry with a null image
    // brings its reason.
    m_picture->setToolTip(picture ? picture->reason : QString());
}

void PhotoPane::set_entry_icon(QListWidgetItem *item, const QString &path)
{
    // The first stored answer decides, the small size before the large one. A failure counts as an
    // answer and ends the search with its reason as the tooltip.
    for (const ThumbnailSize size : { ThumbnailSize::Normal, ThumbnailSize::Large }) {
        const Picture *picture = m_pictures.object(key(path, size));
        if (!picture)
            continue;
        if (!picture->image.isNull()) {
            item->setIcon(QIcon(QPixmap::fromImage(picture->image)));
            item->setToolTip(QFileInfo(path).fileName());
            return;
        }
        item->setIcon(type_icon(path, style()));
        item->setToolTip(picture->reason);
        return;
    }
    item->setIcon(type_icon(path, style()));
}

// Answers may belong to the shown row, to an entry or to a row ahead. All are stored, failures
// included, and the path decides what is redrawn.
void PhotoPane::on_picture_ready(
    const QString &path, ThumbnailSize size, const QImage &image, const QString &reason)
{
    m_waiting.remove(path);
    // The cost is in KiB, and the floor of 1024 bytes makes a null image cost 1 instead of
    // nothing. A 256 by 256 picture with 4 bytes a pixel costs 256, so 16 of them fill the 4096
    // allowed.
    const qsizetype bytes = std::max<qsizetype>(image.sizeInBytes(), 1024);
    // The cache owns the new object and may delete older ones here, so pointers from object() must
    // not be held across an insert.
    m_pictures.insert(key(path, size), new Picture { image, reason }, int(bytes / 1024));
    if (m_row < 0)
        return;
    if (size == ThumbnailSize::Large && path == path_of(m_row))
        show_picture(path);
    for (int entry = 0; entry < m_entries->count(); ++entry) {
        QListWidgetItem *item = m_entries->item(entry);
        if (path_of(item->data(Qt::UserRole).toInt()) == path)
            set_entry_icon(item, path);
    }
}
