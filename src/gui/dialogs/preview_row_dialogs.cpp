/*
 * Shows one preview row in two dialogs: one with both names in full and the reasons behind the new
 * name, one with the changed part of each name highlighted. The text comes from free functions
 * that need no window, so the dialogs mostly lay out and copy. The only work off the window thread
 * is decoding the picture: start_picture_load queues a PictureReadTask, whose result is posted
 * back to the application object and reaches set_picture only while the dialog lives. The diff
 * dialog builds its HTML once, while it is constructed, and keeps it.
 */
#include "dialogs/preview_row_dialogs.h"

#include <QCoreApplication>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRunnable>
#include <QTextBrowser>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

// Longest side of the shown picture, for width and height alike. As the box is square, a picture
// turned by its orientation tag still fits.
constexpr int PICTURE_BOX_PX = 160;

// "000123" as "00:01:23".
QString readable_duration(const QString &value)
{
    // Only a text of exactly six characters can be cut into three pairs; another length is shown
    // as it came.
    if (value.size() != 6)
        return value;
    return QStringLiteral("%1:%2:%3").arg(value.mid(0, 2), value.mid(2, 2), value.mid(4, 2));
}

// Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press a copy
// button. The button gets its parent when the row joins the dialog's layout.
QPushButton *add_button(QHBoxLayout *row, const QString &text)
{
    auto *button = new QPushButton(text);
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

void copy_text(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QPlainTextEdit *name_box(const QString &text)
{
    auto *box = new QPlainTextEdit;
    box->setReadOnly(true);
    box->setPlainText(text);
    return box;
}

// Escaping comes first, so the <br/> tags added afterwards stay real markup. Names can then be put
// into the HTML without being read as tags.
QString escape_part(const QString &text)
{
    QString escaped = text.toHtmlEscaped();
    // Quotes stay as they are: only markup characters and line breaks change.
    escaped.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    // The pair must be replaced before the single characters, otherwise one CR LF would become two
    // line breaks.
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    escaped.replace(QLatin1Char('\r'), QStringLiteral("<br/>"));
    return escaped;
}

// `prefix` and `suffix` count UTF-16 units and together may not exceed the name's length. For
// "IMG_12.jpg" with 4 and 4, the middle "12" gets the highlight; an empty middle adds no span.
QString marked_name(const QString &name, qsizetype prefix, qsizetype suffix)
{
    const QString middle = name.mid(prefix, name.size() - prefix - suffix);
    QString html = escape_part(name.left(prefix));
    if (!middle.isEmpty())
        html += QStringLiteral("<span style=\"background-color:#FFF3CD; color:#111;\">%1</span>").arg(escape_part(middle));
    html += escape_part(name.right(suffix));
    return html;
}

// Reads the picture scaled to the box on a pool thread and hands it to the dialog if it still exists.
class PictureReadTask final : public QRunnable
{
public:
    PictureReadTask(const QString &path, const std::function<void(const QImage &)> &deliver)
        : m_path(path)
        , m_deliver(deliver)
    {
    }

    // Runs on a pool thread, so it may touch no widget. It delivers a result in every case: a file
    // that can't be read gives a null image.
    void run() override
    {
        QImageReader reader(m_path);
        // Applies the orientation stored in the file, so portrait photos stand upright.
        reader.setAutoTransform(true);
        QSize size = reader.size();
        // The scaled size must be set before read(), so that formats able to decode at a smaller
        // size save time and memory. 4000 x 3000 becomes 160 x 120; a smaller picture is never
        // enlarged. With an unknown size the picture is read in full.
        if (size.isValid() && (size.width() > PICTURE_BOX_PX || size.height() > PICTURE_BOX_PX))
            reader.setScaledSize(size.scaled(PICTURE_BOX_PX, PICTURE_BOX_PX, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        m_deliver(image);
    }

private:
    QString m_path;
    std::function<void(const QImage &)> m_deliver;
};

} // namespace

// The date line and the folder line are always present, so the result is never empty; the others
// depend on what the record holds.
QStringList preview_row_reasons(const FileInfo &record)
{
    QStringList lines;
    if (record.is_folder_date_fallback) {
        // The outer QFileInfo takes the folder's path as if it were a file, so fileName() gives
        // the last folder: "2024-05-01 Trip" for "/p/2024-05-01 Trip/a.jpg".
        const QString folder = QFileInfo(QFileInfo(record.path).absolutePath()).fileName();
        // Both values go into one arg() call. Chained calls would treat a "%1" or "%2" inside an
        // inserted text as a placeholder.
        lines << QCoreApplication::translate("PreviewRowDialogs",
            "Capture date: %1, taken from the dated folder name “%2” (the file's tags hold no "
            "capture time, so the name carries no time)")
                     .arg(record.capture_time.to_string(QStringLiteral("yyyy-MM-dd")), folder);
    } else {
        lines << QCoreApplication::translate(
            "PreviewRowDialogs", "Capture time: %1, read from the file's tags")
                     .arg(record.capture_time.to_string(QString::fromLatin1(LOG_TIME_FORMAT)));
    }
    if (!record.city_name.isEmpty())
        lines << QCoreApplication::translate("PreviewRowDialogs", "Event/Location: %1, from the folder name")
                     .arg(record.city_name);
    if (record.is_live_photo)
        lines << QCoreApplication::translate(
            "PreviewRowDialogs", "Live Photo: the still and the video of the pair share one index");
    if (record.is_panorama)
        lines << QCoreApplication::translate("PreviewRowDialogs", "Panorama: yes");
    if (!record.video_duration.isEmpty())
        lines << QCoreApplication::translate("PreviewRowDialogs", "Video length: %1")
                     .arg(readable_duration(record.video_duration));
    if (!record.make.isEmpty())
        lines << QCoreApplication::translate("PreviewRowDialogs", "Camera make: %1").arg(record.make);
    lines << QCoreApplication::translate("PreviewRowDialogs", "Folder: %1")
                 .arg(QFileInfo(record.path).absolutePath());
    return lines;
}

QStringList preview_row_link_lines(const PreviewRowLinks &links)
{
    QStringList lines;
    if (!links.sidecar_of.isEmpty())
        lines << QCoreApplication::translate(
            "PreviewRowDialogs", "Sidecar of %1: renamed with it, so it keeps matching its new name")
                     .arg(links.sidecar_of);
    // The list includes the row's own file, so a single entry means that nothing shares its index.
    if (links.shot_members.size() > 1)
        lines << QCoreApplication::translate("PreviewRowDialogs", "Shot: %1 share one index")
                     .arg(links.shot_members.join(QStringLiteral(", ")));
    for (const auto &[name, new_name] : links.sidecars)
        lines << QCoreApplication::translate("PreviewRowDialogs", "Sidecar: %1 → %2").arg(name, new_name);
    return lines;
}

// Goes by the extension alone, in any letter case. The content isn't checked here, so reading the
// picture can still fail, and the label then stays hidden.
bool preview_row_has_picture_format(const QString &path)
{
    static const QStringList suffixes = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("gif"), QStringLiteral("bmp")};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

PreviewRowDetailsDialog::PreviewRowDetailsDialog(QWidget *parent, const QString &original, const QString &new_name,
    const std::optional<FileInfo> &record, const PreviewRowLinks &links)
    : QDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("PreviewRowDialogs", "Preview details"));
    setMinimumSize(720, 240);
    auto *layout = new QVBoxLayout(this);
    // Each name box is read out under its label.
    auto *original_label = new QLabel(QCoreApplication::translate("PreviewRowDialogs", "Original"));
    layout->addWidget(original_label);
    m_original = name_box(original);
    original_label->setBuddy(m_original);
    layout->addWidget(m_original, 1);
    auto *new_label = new QLabel(QCoreApplication::translate("PreviewRowDialogs", "New"));
    layout->addWidget(new_label);
    m_new = name_box(new_name);
    new_label->setBuddy(m_new);
    layout->addWidget(m_new, 1);

    QStringList reasons = record ? preview_row_reasons(*record) : QStringList();
    reasons += preview_row_link_lines(links);
    // Without a record and without links there is nothing to explain, so neither label is created
    // and both pointers stay null. reasons_text() and set_picture() check for that.
    if (!reasons.isEmpty()) {
        auto *why_row = new QHBoxLayout;
        m_reasons = new QLabel(reasons.join(QLatin1Char('\n')));
        // Names and folders may hold characters that look like markup; plain text shows them as
        // they are.
        m_reasons->setTextFormat(Qt::PlainText);
        m_reasons->setWordWrap(true);
        m_reasons->setTextInteractionFlags(Qt::TextSelectableByMouse);
        why_row->addWidget(m_reasons, 1);
        m_picture_label = new QLabel;
        m_picture_label->setAlignment(Qt::AlignCenter);
        // Takes no room until set_picture() has something to show.
        m_picture_label->setVisible(false);
        why_row->addWidget(m_picture_label, 0, Qt::AlignTop);
        layout->addLayout(why_row);
        if (record && preview_row_has_picture_format(record->path))
            start_picture_load(record->path);
    }

    auto *buttons = new QHBoxLayout;
    QPushButton *copy_original
        = add_button(buttons, QCoreApplication::translate("PreviewRowDialogs", "Copy original"));
    QPushButton *copy_new = add_button(buttons, QCoreApplication::translate("PreviewRowDialogs", "Copy new"));
    QPushButton *copy_both
        = add_button(buttons, QCoreApplication::translate("PreviewRowDialogs", "Copy both"));
    buttons->addStretch(1);
    QPushButton *close = add_button(buttons, QCoreApplication::translate("PreviewRowDialogs", "Close"));
    layout->addLayout(buttons);

    connect(copy_original, &QPushButton::clicked, this, [this] { copy_text(m_original->toPlainText()); });
    connect(copy_new, &QPushButton::clicked, this, [this] { copy_text(m_new->toPlainText()); });
    // A tab between the names puts them into two cells when pasted into a spreadsheet.
    connect(copy_both, &QPushButton::clicked, this,
        [this] { copy_text(m_original->toPlainText() + QLatin1Char('\t') + m_new->toPlainText()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

QString PreviewRowDetailsDialog::reasons_text() const
{
    return m_reasons ? m_reasons->text() : QString();
}

void PreviewRowDetailsDialog::start_picture_load(const QString &path)
{
    // A large photo takes long to decode: read it off the window thread, and drop the result
    // when the dialog has been closed in the meantime.
    QPointer<PreviewRowDetailsDialog> guard(this);
    // Called on the pool thread, so it only posts. The application object is the receiver because
    // it outlives the dialog, and `guard` is tested on the window thread, where the dialog can't
    // be deleted between the test and the call.
    auto deliver = [guard](const QImage &image) {
        QMetaObject::invokeMethod(
            qApp,
            [guard, image] {
                if (guard)
                    guard->set_picture(image);
            },
            Qt::QueuedConnection);
    };
    // The pool deletes the task after run(), as QRunnable does by default.
    QThreadPool::globalInstance()->start(new PictureReadTask(path, deliver));
}

void PreviewRowDetailsDialog::set_picture(const QImage &image)
{
    m_picture = image;
    if (!image.isNull() && m_picture_label) {
        m_picture_label->setPixmap(QPixmap::fromImage(image));
        m_picture_label->setVisible(true);
    }
    // Also sent for a picture that couldn't be read, so a listener isn't left waiting. Files for
    // which no reading was started never send it.
    emit picture_loaded();
}

PreviewRowDiffDialog::PreviewRowDiffDialog(QWidget *parent, const QString &original, const QString &new_name)
    : QDialog(parent)
    , m_html(_build_html(original, new_name))
{
    setWindowTitle(QCoreApplication::translate("PreviewRowDialogs", "Preview diff"));
    setMinimumSize(820, 280);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QCoreApplication::translate("PreviewRowDialogs", "Changed parts are highlighted.")));
    auto *view = new QTextBrowser;
    view->setAccessibleName(QCoreApplication::translate("PreviewRowDialogs", "Changed parts"));
    view->setReadOnly(true);
    // The browser only displays text here, so a click must not make it navigate away from the
    // names.
    view->setOpenLinks(false);
    view->setHtml(m_html);
    layout->addWidget(view, 1);

    auto *buttons = new QHBoxLayout;
    QPushButton *copy_original
        = add_button(buttons, QCoreApplication::translate("PreviewRowDialogs", "Copy original"));
    QPushButton *copy_new = add_button(buttons, QCoreApplication::translate("PreviewRowDialogs", "Copy new"));
    buttons->addStretch(1);
    QPushButton *close = add_button(buttons, QCoreApplication::translate("PreviewRowDialogs", "Close"));
    layout->addLayout(buttons);

    // The names are captured by value: the constructor's references may be gone by the time of the
    // click.
    connect(copy_original, &QPushButton::clicked, this, [original] { copy_text(original); });
    connect(copy_new, &QPushButton::clicked, this, [new_name] { copy_text(new_name); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Finds the longest common start, then the longest common end of what remains; whatever lies
// between is marked in both names. "IMG_12.jpg" and "IMG_345.jpg" share "IMG_" and ".jpg", so "12"
// and "345" are highlighted. Equal names get no highlight.
QString PreviewRowDiffDialog::_build_html(const QString &original, const QString &new_name)
{
    const qsizetype shorter = std::min(original.size(), new_name.size());
    qsizetype prefix = 0;
    while (prefix < shorter && original.at(prefix) == new_name.at(prefix))
        ++prefix;
    // Never cut a character made of two UTF-16 units in half.
    if (prefix > 0 && original.at(prefix - 1).isHighSurrogate() && prefix < shorter)
        --prefix;
    qsizetype suffix = 0;
    // The limit keeps the end from overlapping the start. For "aa" and "aaa" the start takes 2 and
    // leaves 0 for the end, so only the last "a" of the longer name is marked.
    while (suffix < shorter - prefix
        && original.at(original.size() - 1 - suffix) == new_name.at(new_name.size() - 1 - suffix))
        ++suffix;
    // The common end may begin with the second half of a surrogate pair; giving it back moves the
    // whole character into the marked middle.
    if (suffix > 0 && original.at(original.size() - suffix).isLowSurrogate())
        --suffix;

    const QString box = QStringLiteral("<div style=\"padding:8px; border:1px solid #CCC; border-radius:6px;\">%1</div>");
    const QString heading = QStringLiteral("<div style=\"margin-bottom:8px;\"><b>%1</b></div>");
    return QStringLiteral("<div style=\"font-family:Consolas, monospace; font-size:12pt;\">")
        + heading.arg(QCoreApplication::translate("PreviewRowDialogs", "Original"))
        + box.arg(marked_name(original, prefix, suffix))
        + QStringLiteral("<div style=\"line-height:1em;\"><br/></div>")
        + heading.arg(QCoreApplication::translate("PreviewRowDialogs", "New"))
        + box.arg(marked_name(new_name, prefix, suffix)) + QStringLiteral("</div>");
}
