/*
 * Checks the two dialogs opened from a preview row: the diff, which marks where two names differ,
 * and the details, which give the names, the reasons behind the new name and a small picture. Most
 * cases are driven by data: a `_data` slot fills named rows, and the slot of the same name runs
 * once per row and fetches its columns. Dialogs are built with a null parent and worked through
 * their own buttons, with results read back from the clipboard, the labels or the accessors.
 * Pictures arrive asynchronously, so those cases wait for a signal or drain the thread pool.
 */
#include "dialogs/preview_row_dialogs.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThreadPool>

namespace {

// The highlighted parts of the diff HTML, in order (the original's, then the new name's).
QStringList highlighted(const QString &html)
{
    // The pattern repeats the dialog's style attribute character for character, so a change of
    // colours there must be made here too, or nothing matches. The lazy group ends at the first
    // closing tag; a greedy one would run two marked parts together.
    static const QRegularExpression span(
        QStringLiteral("<span style=\"background-color:#FFF3CD; color:#111;\">(.*?)</span>"));
    QStringList parts;
    for (const QRegularExpressionMatch &match : span.globalMatch(html))
        parts << match.captured(1);
    return parts;
}

// Compares the whole text, so a mnemonic "&" in a button's text would have to be passed as well.
// Gives null when no button matches.
QPushButton *button(QWidget *dialog, const QString &text)
{
    for (QPushButton *candidate : dialog->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

} // namespace

class TestPreviewRowDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    void diff_highlights_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("new_name");
        QTest::addColumn<QStringList>("marked");

        QTest::newRow("equal names") << "IMG_1.jpg" << "IMG_1.jpg" << QStringList{};
        // The common prefix uses up the whole original, so it gets no mark at all and the list
        // holds one part, not two.
        QTest::newRow("original is a prefix of the new name") << "IMG_1" << "IMG_1.jpg" << QStringList{".jpg"};
        QTest::newRow("shared extension only")
            << "DSC_0042.jpg" << "20230501_007.jpg" << QStringList{"DSC_0042", "20230501_007"};
        // The comparison is case-sensitive: "img_0001." is shared, and as "G" and "g" differ there
        // is no common suffix, which leaves "JPG" against "jpg".
        QTest::newRow("letter case") << "img_0001.JPG" << "img_0001.jpg" << QStringList{"JPG", "jpg"};
        // The prefix takes both letters of "aa". A suffix counted independently would claim the
        // same two again, so it has to stop at what the prefix left: nothing of the original and
        // one "a" of the new name.
        QTest::newRow("prefix and suffix never overlap") << "aa" << "aaa" << QStringList{"a"};
        // The special characters sit in the shared prefix, so they test the escaping of the
        // unmarked text, while only "c" and "d" are marked.
        QTest::newRow("markup characters") << "a<b&c.jpg" << "a<b&d.jpg" << QStringList{"c", "d"};
        // Both characters start with the same surrogate, D83D, and differ in the second (DCF7 and
        // DCF8). A prefix counted in single units would cut between the halves and mark a broken
        // character.
        QTest::newRow("a character of two UTF-16 units stays whole")
            << QStringLiteral("\U0001F4F7.jpg") << QStringLiteral("\U0001F4F8.jpg")
            << QStringList{QStringLiteral("\U0001F4F7"), QStringLiteral("\U0001F4F8")};
    }

    void diff_highlights()
    {
        QFETCH(QString, original);
        QFETCH(QString, new_name);
        QFETCH(QStringList, marked);
        const QString html = PreviewRowDiffDialog::_build_html(original, new_name);
        // The parts are captured from HTML source, so the expected ones are escaped the same way
        // before comparing.
        QStringList expected;
        for (const QString &part : marked)
            expected << part.toHtmlEscaped();
        QCOMPARE(highlighted(html), expected);

        // Rendered, the names read literally: "<" and "&" are text, never markup.
        QTextDocument document;
        document.setHtml(html);
        // Empty lines are dropped because only the order of headings and names matters here, not
        // the spacing between them.
        const QStringList lines = document.toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{"Original", original, "New", new_name}));
    }

    void diff_dialog_shows_and_copies()
    {
        PreviewRowDiffDialog dialog(nullptr, QStringLiteral("a<b.jpg"), QStringLiteral("c&d.jpg"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Preview diff"));
        QCOMPARE(dialog.minimumSize(), QSize(820, 280));
        // The names hold "<" and "&" so that a copy of the escaped text, such as "a&lt;b.jpg",
        // would fail: the clipboard must get the plain name.
        button(&dialog, QStringLiteral("Copy original"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a<b.jpg"));
        button(&dialog, QStringLiteral("Copy new"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("c&d.jpg"));
    }

    void details_dialog_copies()
    {
        PreviewRowDetailsDialog dialog(nullptr, QStringLiteral("old.jpg"), QStringLiteral("new.jpg"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Preview details"));
        QCOMPARE(dialog.minimumSize(), QSize(720, 240));
        // Without a record there is nothing to explain, so the reasons stay empty while the names
        // can still be copied.
        QCOMPARE(dialog.reasons_text(), QString());
        // A screen reader names each name box by its label.
        QStringList named;
        for (QLabel *label : dialog.findChildren<QLabel *>()) {
            // A label without a buddy yields null here and is passed over, so other labels in the
            // dialog do not disturb the list.
            if (auto *box = qobject_cast<QPlainTextEdit *>(label->buddy()))
                named << label->text() + QLatin1Char('=') + box->toPlainText();
        }
        QCOMPARE(named, QStringList({QStringLiteral("Original=old.jpg"), QStringLiteral("New=new.jpg")}));
        button(&dialog, QStringLiteral("Copy original"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old.jpg"));
        button(&dialog, QStringLiteral("Copy new"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("new.jpg"));
        button(&dialog, QStringLiteral("Copy both"))->click();
        // The tab puts the two names in separate cells when they are pasted into a spreadsheet.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old.jpg\tnew.jpg"));
        dialog.show();
        button(&dialog, QStringLiteral("Close"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void reasons_data()
    {
        // Selects which record `reasons` builds; "tagged" matches none of its branches and so uses
        // the base record unchanged.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("tagged photo") << "tagged"
                                      << QStringList{"Capture time: 2016-08-16 08:22:31, read from the file's tags",
                                             "Folder: /photos/Trip"};
        // The capture time is a date alone, so the first line says "Capture date" and explains why
        // no time is given.
        QTest::newRow("folder-dated file")
            << "folder"
            << QStringList{"Capture date: 2023-08-15, taken from the dated folder name “20230815___Tokyo” (the "
                           "file's tags hold no capture time, so the name carries no time)",
                   "Event/Location: Tokyo, from the folder name", "Folder: /photos/20230815___Tokyo"};
        QTest::newRow("live photo video with a make")
            << "live" << QStringList{"Capture time: 2021-01-02 03:04:05, read from the file's tags",
                             "Live Photo: the still and the video of the pair share one index", "Video length: 00:01:23",
                             "Camera make: Apple", "Folder: /photos/Trip"};
        QTest::newRow("panorama") << "pano"
                                  << QStringList{"Capture time: 2016-08-16 08:22:31, read from the file's tags",
                                         "Panorama: yes", "Folder: /photos/Trip"};
    }

    void reasons()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        FileInfo metadata;
        metadata.path = QStringLiteral("/photos/Trip/IMG_0001.jpg");
        metadata.capture_time = capture_time_of(QStringLiteral("2016-08-16_08.22.31"));
        metadata.is_panorama = kind == QStringLiteral("pano");
        FileInfoPtr record = std::make_shared<FileInfo>(metadata);
        if (kind == QStringLiteral("folder")) {
            // Starts from an empty record, so nothing of the tagged photo can leak into the
            // expected lines; the live branch below instead overwrites fields of the copy.
            record = std::make_shared<FileInfo>();
            record->path = QStringLiteral("/photos/20230815___Tokyo/scan.png");
            record->capture_time = capture_time_of(QStringLiteral("2023-08-15"));
            record->city_name = QStringLiteral("Tokyo");
            record->is_folder_date_fallback = true;
        } else if (kind == QStringLiteral("live")) {
            record->path = QStringLiteral("/photos/Trip/IMG_0001.MOV");
            record->capture_time = capture_time_of(QStringLiteral("2021-01-02_03.04.05"));
            record->video_duration = QStringLiteral("000123");
            record->make = QStringLiteral("Apple");
            record->is_live_photo = true;
        }
        QCOMPARE(preview_row_reasons(*record), expected);
    }

    void picture_data()
    {
        QTest::addColumn<QString>("source"); // "made:<name>" or a corpus path
        // Two separate flags, because a load can finish without a picture: the broken JPEG still
        // sends `picture_loaded` but shows nothing.
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("shown");

        QTest::newRow("large JPEG, read scaled") << "made:big.jpg" << true << true;
        QTest::newRow("PNG") << "made:small.png" << true << true;
        QTest::newRow("TIFF from a camera") << "exif-samples/Arbitro.tiff" << true << true;
        QTest::newRow("broken JPEG: no picture, no error") << "made:broken.jpg" << true << false;
        QTest::newRow("HEIC: not tried") << "exif-samples/IMG_5195.HEIC" << false << false;
        QTest::newRow("video: not tried") << "exiftool/QuickTime.mov" << false << false;
    }

    void picture()
    {
        QFETCH(QString, source);
        QFETCH(bool, loads);
        QFETCH(bool, shown);
        // Declared before the dialog and so destroyed after it, which keeps the file on disk for
        // as long as the dialog exists.
        QTemporaryDir dir;
        QString path;
        if (source == QStringLiteral("made:big.jpg")) {
            path = make_image(dir.filePath(QStringLiteral("big.jpg")), QSize(1600, 1200));
        } else if (source == QStringLiteral("made:small.png")) {
            path = make_image(dir.filePath(QStringLiteral("small.png")), QSize(40, 30));
        } else if (source == QStringLiteral("made:broken.jpg")) {
            path = write_file(dir.filePath(QStringLiteral("broken.jpg")), QByteArray("\xFF\xD8 not a picture"));
        } else {
            path = copy_corpus_file(source, dir.filePath(QFileInfo(source).fileName()));
            if (path.isEmpty())
                QSKIP("corpus file not available");
        }
        FileInfo record;
        record.path = path;
        record.capture_time = capture_time_of(QStringLiteral("2020-01-01_00.00.00"));
        PreviewRowDetailsDialog dialog(nullptr, QFileInfo(path).fileName(), QStringLiteral("x.jpg"), record);
        QSignalSpy loaded(&dialog, &PreviewRowDetailsDialog::picture_loaded);
        if (loads) {
            // `wait` answers only to a signal that arrives during the wait, so one already counted
            // is accepted first; otherwise the case would sit out ten seconds and fail.
            QVERIFY(loaded.count() == 1 || loaded.wait(10000));
        } else {
            // These formats are ruled out by the path alone, so no load is started and there is no
            // signal to wait for.
            QVERIFY(!preview_row_has_picture_format(path));
            QCOMPARE(loaded.count(), 0);
        }
        QCOMPARE(!dialog.picture().isNull(), shown);
        if (shown) {
            // The limit holds for both sides: the 1600 by 1200 image has to shrink at least
            // tenfold, while the 40 by 30 one already fits.
            QVERIFY(dialog.picture().width() <= 160 && dialog.picture().height() <= 160);
            QVERIFY(dialog.picture().width() > 0);
        }
        bool label_with_picture = false;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            label_with_picture = label_with_picture || !label->pixmap().isNull();
        QCOMPARE(label_with_picture, shown);
    }

    void picture_arriving_after_the_dialog_closed_is_dropped()
    {
        QTemporaryDir dir;
        FileInfo record;
        record.path = make_image(dir.filePath(QStringLiteral("big.jpg")), QSize(2000, 1500));
        {
            // The dialog is destroyed at the closing brace, right after it was built, when the
            // load of the large image may still be under way.
            PreviewRowDetailsDialog dialog(nullptr, QStringLiteral("big.jpg"), QStringLiteral("x.jpg"), record);
        }
        // The order matters: the worker has to finish first, so that whatever it posted is in the
        // queue when the events are processed. There is no comparison to make; the case passes if
        // the delivery does no harm.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents(); // the late delivery finds no dialog
    }
};

// The generated main creates the QApplication that the widgets and the clipboard need.
QTEST_MAIN(TestPreviewRowDialogs)
#include "test_preview_row_dialogs.moc"
