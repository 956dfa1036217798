// The preview's find box and photo pane as a person uses them: a text and a choice keep the same
// rows in both tables, the counts say how many; the selected row's photo, its unit's files and its
// accessible name beside the tables; thumbnails that cannot follow a rename said once in the log.
#include "panels/photo_pane.h"
#include "panels/photo_thumbnails.h"
#include "panels/preview_filter.h"
#include "panels/preview_panel.h"
#include "panels/preview_rows_model.h"
#include "thumbnails/thumbnail_paths.h"
#include "window/main_window.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

FileInfoPtr record(const QString &file, const QString &time, const QString &make)
{
    auto info = std::make_shared<FileInfo>();
    info->path = file;
    // The time comes as "2023-05-01_12.30.05": the first ten characters are the date, and the
    // clock starts at position 11, past the underscore.
    info->capture_time = LocalDateTime(QDate::fromString(time.left(10), QStringLiteral("yyyy-MM-dd")),
        QTime::fromString(time.mid(11), QStringLiteral("HH.mm.ss")));
    info->make = make;
    return info;
}

// A folder's preview: a photo and its sidecar, a file that keeps its name, a Live Photo's still and
// video (one shot), and a photo whose new name alone holds "_003".
PreviewRows sample_rows(const QString &folder)
{
    const auto photo = record(folder + QStringLiteral("/IMG_0001.JPG"), QStringLiteral("2023-05-01_12.30.05"),
        QStringLiteral("Canon"));
    const auto still = record(folder + QStringLiteral("/IMG_0002.HEIC"),
        QStringLiteral("2023-05-01_13.00.00"), QStringLiteral("Apple"));
    const auto video = record(folder + QStringLiteral("/IMG_0002.MOV"), QStringLiteral("2023-05-01_13.00.00"),
        QStringLiteral("Apple"));
    // The number after the record groups rows into units: rows 0 and 1 are unit 0, row 2 is unit
    // 1, rows 3 and 4 are unit 2 and row 5 is unit 3. The sidecar holds the photo's own record and
    // names the photo's path; rows 2 and 5 have no record at all. Tests refer to rows by these
    // positions.
    return {
        { QStringLiteral("IMG_0001.JPG"), QStringLiteral("2023-05-01_001.JPG"), folder, photo, 0 },
        { QStringLiteral("IMG_0001.xmp"), QStringLiteral("2023-05-01_001.xmp"), folder, photo, 0,
            UnitRole::Sidecar, folder + QStringLiteral("/IMG_0001.JPG") },
        { QStringLiteral("keep.jpg"), QStringLiteral("keep.jpg"), folder, {}, 1 },
        { QStringLiteral("IMG_0002.HEIC"), QStringLiteral("2023-05-01_002.HEIC"), folder, still, 2,
            UnitRole::ShotMember },
        { QStringLiteral("IMG_0002.MOV"), QStringLiteral("2023-05-01_002.MOV"), folder, video, 2,
            UnitRole::ShotMember },
        { QStringLiteral("Café.jpg"), QStringLiteral("2023-05-01_003.jpg"), folder, {}, 3 },
    };
}

} // namespace

// One window serves every test, and init() puts the find box, the choice and the six sample rows
// back before each test and each data row. A test that changes anything else, such as the pane's
// visibility or files on disk, has to undo it itself.
class TestPreviewFindAndPhotos : public QObject
{
    Q_OBJECT

private:
    // Made in initTestCase and not with the test object, because the home folder must be isolated
    // before the window exists.
    std::unique_ptr<MainWindow> app;
    // The sample rows only name files in this folder; none of them exists unless a test writes it.
    QTemporaryDir folder;
    PreviewPanel *panel() { return app->preview(); }

    // The rows each table shows, by the file behind each row; the tables must agree row by row.
    QStringList shown_originals()
    {
        QStringList names;
        QTableView *left = panel()->original_table();
        QTableView *right = panel()->new_table();
        // A mismatch comes back as a one-item list holding the reason, so the caller's comparison
        // fails and prints it.
        if (left->model()->rowCount() != right->model()->rowCount())
            return { QStringLiteral("tables differ in length") };
        const PreviewRows &rows = panel()->rows();
        for (int row = 0; row < left->model()->rowCount(); ++row) {
            // Shown rows are counted after the filter, source rows in the full preview. With
            // "0002" in the find box, shown row 0 is source row 3.
            const int source = panel()->shown_rows()->source_row(row);
            const PreviewRowsModel *model = panel()->preview_model();
            if (left->model()->index(row, 0).data()
                    != model->shown_text(source, PreviewRowsModel::ORIGINAL_COLUMN)
                || right->model()->index(row, 0).data()
                    != model->shown_text(source, PreviewRowsModel::NEW_COLUMN))
                return { QStringLiteral("row %1 is not aligned").arg(row) };
            names << rows.at(source).original;
        }
        return names;
    }

    // Takes a position in the full preview and turns it into the shown row, so the filter must
    // currently keep that row. Returns once the photo pane has caught up with the selection.
    void select_row(int source)
    {
        QTableView *table = panel()->original_table();
        const int shown = panel()->shown_rows()->shown_row(source);
        QVERIFY(shown >= 0);
        table->setCurrentIndex(table->model()->index(shown, 0));
        table->selectRow(shown);
        // The pane may follow the selection only after events have run, so this polls instead of
        // comparing at once.
        QTRY_COMPARE(panel()->photo_pane()->shown_row(), source);
    }

private slots:
    void initTestCase()
    {
        isolate_home();
        // Fixes the thousands separator, so the count label reads "3,022" whatever the machine's
        // own locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        app = std::make_unique<MainWindow>();
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        // The pane is open in a fresh home, and the tests below count on that.
        QVERIFY(panel()->is_photo_pane_shown());
    }

    void init()
    {
        // The filter is emptied before the rows are set, since a new preview keeps whatever is in
        // the find box.
        panel()->find_edit()->clear();
        panel()->find_choice()->setCurrentIndex(0);
        panel()->display_preview(sample_rows(QDir::toNativeSeparators(folder.path())));
    }

    void cleanupTestCase() { app.reset(); }

    // Each row gives the text to type, the choice, the old names that must remain in order, and
    // the wording of the count label.
    void find_keeps_rows_in_both_tables_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("count");

        const QStringList all { "IMG_0001.JPG", "IMG_0001.xmp", "keep.jpg", "IMG_0002.HEIC", "IMG_0002.MOV",
            "Café.jpg" };
        // With no filter the label gives the plain total; with one it reads "kept of total".
        QTest::newRow("nothing asked: every row") << "" << int(PreviewRowChoice::All) << all << "6 rows";
        QTest::newRow("the old name, any case")
            << "img_0002" << int(PreviewRowChoice::All) << QStringList { "IMG_0002.HEIC", "IMG_0002.MOV" }
            << "2 of 6 rows";
        QTest::newRow("the new name only")
            << "_003" << int(PreviewRowChoice::All) << QStringList { "Café.jpg" } << "1 of 6 rows";
        // Case is ignored beyond ASCII too: the typed capital É has to find the small é.
        QTest::newRow("a letter with an accent")
            << "CAFÉ" << int(PreviewRowChoice::All) << QStringList { "Café.jpg" } << "1 of 6 rows";
        // keep.jpg is the one row left out, as its new name equals its old one.
        QTest::newRow("only renames")
            << "" << int(PreviewRowChoice::Renames)
            << QStringList { "IMG_0001.JPG", "IMG_0001.xmp", "IMG_0002.HEIC", "IMG_0002.MOV", "Café.jpg" }
            << "5 of 6 rows";
        QTest::newRow("only unchanged rows")
            << "" << int(PreviewRowChoice::Unchanged) << QStringList { "keep.jpg" } << "1 of 6 rows";
        QTest::newRow("only sidecars")
            << "" << int(PreviewRowChoice::Sidecars) << QStringList { "IMG_0001.xmp" } << "1 of 6 rows";
        // The photo and its sidecar also share a unit, but their rows lack the ShotMember role and
        // so do not count as a shot.
        QTest::newRow("only shots") << "" << int(PreviewRowChoice::Shots)
                                    << QStringList { "IMG_0002.HEIC", "IMG_0002.MOV" } << "2 of 6 rows";
        // Both conditions must hold: the choice leaves the still and the video, and the text then
        // drops the still.
        QTest::newRow("text and choice together")
            << "mov" << int(PreviewRowChoice::Shots) << QStringList { "IMG_0002.MOV" } << "1 of 6 rows";
        // The text alone matches two rows, but neither is a sidecar, so nothing passes both
        // conditions.
        QTest::newRow("nothing found")
            << "0002" << int(PreviewRowChoice::Sidecars) << QStringList() << "0 of 6 rows";
    }

    void find_keeps_rows_in_both_tables()
    {
        QFETCH(QString, text);
        QFETCH(int, choice);
        QFETCH(QStringList, kept);
        QFETCH(QString, count);
        // Typed as a person types it, after Ctrl+F.
        panel()->original_table()->setFocus();
        // The key goes to the window while a table has the focus, so this also proves that the
        // shortcut works from there.
        QTest::keyClick(app.get(), Qt::Key_F, Qt::ControlModifier);
        QLineEdit *find = panel()->find_edit();
        QTRY_VERIFY(find->hasFocus());
        QCOMPARE(find->accessibleName(), QStringLiteral("Find in preview"));
        QTest::keyClicks(find, text);
        // The entry is looked up by the choice's value stored as its data, so the order of the box
        // does not matter here.
        panel()->find_choice()->setCurrentIndex(panel()->find_choice()->findData(choice));
        QCOMPARE(shown_originals(), kept);
        QCOMPARE(panel()->row_count_label()->text(), count);

        // Emptied again, every row is back in its place.
        find->clear();
        // Entry 0 is the choice that keeps every row, which init() relies on as well.
        panel()->find_choice()->setCurrentIndex(0);
        QCOMPARE(shown_originals().size(), 6);
        QCOMPARE(panel()->row_count_label()->text(), QStringLiteral("6 rows"));
    }

    void a_new_preview_keeps_the_find_and_counts_in_groups()
    {
        // Set before the new rows arrive, so the new preview has to apply a filter that is already
        // there.
        panel()->find_edit()->setText(QStringLiteral("keep"));
        PreviewRows many;
        for (int i = 0; i < 3022; ++i) {
            const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
            // Every 250th row gets a new name with "keep" in it: i = 0, 250, up to 3000, which
            // makes 13 rows. The old names never contain the word, so exactly these 13 match.
            many.append(
                { name, i % 250 == 0 ? QStringLiteral("keep_%1.JPG").arg(i) : name, folder.path(), {}, i });
        }
        panel()->display_preview(many);
        QCOMPARE(panel()->original_table()->model()->rowCount(), 13);
        QCOMPARE(panel()->new_table()->model()->rowCount(), 13);
        QCOMPARE(panel()->row_count_label()->text(), QStringLiteral("13 of 3,022 rows"));
        panel()->clear_preview_rows();
        QCOMPARE(panel()->original_table()->model()->rowCount(), 0);
        // With no preview the label is empty and does not say "0 rows", although the find box
        // still holds its text.
        QCOMPARE(panel()->row_count_label()->text(), QString());
    }

    void the_selected_row_stays_selected_through_a_find()
    {
        // Source row 4 is the Live Photo's video. The find keeps source rows 3 and 4, so the video
        // moves from shown row 4 to shown row 1, while the pane goes on reporting source row 4.
        select_row(4);
        panel()->find_edit()->setText(QStringLiteral("0002"));
        QCOMPARE(panel()->original_table()->currentIndex().row(), 1);
        QCOMPARE(panel()->new_table()->currentIndex().row(), 1);
        QTRY_COMPARE(panel()->photo_pane()->shown_row(), 4);
    }

    // The row is a position in sample_rows, and the entries are the whole unit as the pane must
    // list it, whichever member is selected.
    void the_pane_shows_the_row_and_its_unit_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QStringList>("entries");

        QTest::newRow("a photo with its sidecar")
            << 0 << "Photo of IMG_0001.JPG"
            << "Captured: 2023-05-01 12:30:05"
            << "Camera: Canon" << QStringList { "IMG_0001.JPG", "IMG_0001.xmp (sidecar)" };
        // The sidecar carries the photo's record, so time, camera and entries are the same as for
        // row 0; only the picture's name differs.
        QTest::newRow("the sidecar: its media file's time")
            << 1 << "Photo of IMG_0001.xmp"
            << "Captured: 2023-05-01 12:30:05"
            << "Camera: Canon" << QStringList { "IMG_0001.JPG", "IMG_0001.xmp (sidecar)" };
        QTest::newRow("a Live Photo's video")
            << 4 << "Photo of IMG_0002.MOV"
            << "Captured: 2023-05-01 13:00:00"
            << "Camera: Apple" << QStringList { "IMG_0002.HEIC (one shot)", "IMG_0002.MOV (one shot)" };
        // Without a record both time and camera are said to be unknown, and a unit of one file
        // lists no entries.
        QTest::newRow("a file alone, nothing known") << 2 << "Photo of keep.jpg"
                                                     << "Capture time unknown"
                                                     << "Camera unknown" << QStringList();
    }

    void the_pane_shows_the_row_and_its_unit()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, camera);
        QFETCH(QStringList, entries);
        select_row(row);
        PhotoPane *pane = panel()->photo_pane();
        QCOMPARE(pane->picture()->accessibleName(), name);
        // Masked, because the policy may also allow focus by click; what matters is that Tab
        // reaches the picture.
        QCOMPARE(pane->picture()->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        QCOMPARE(pane->caption()->text(), caption);
        QVERIFY(pane->findChildren<QLabel *>().end()
            != std::find_if(pane->findChildren<QLabel *>().begin(), pane->findChildren<QLabel *>().end(),
                [&](QLabel *label) { return label->text() == camera; }));
        QStringList shown;
        for (int entry = 0; entry < pane->unit_entries()->count(); ++entry)
            shown << pane->unit_entries()->item(entry)->text();
        QCOMPARE(shown, entries);
        // The list is hidden, not just empty, when the file has no companions.
        QCOMPARE(pane->unit_entries()->isVisible(), !entries.isEmpty());
        // Nothing but this row, its unit and the rows around it is still asked for.
        QSet<QString> near;
        // Allows one row before and three after, cut to the rows 0 to 5 that exist: row 0 gives 0
        // to 3, row 4 gives 3 to 5.
        for (int other = std::max(0, row - 1); other <= std::min(5, row + 3); ++other)
            near.insert(folder.filePath(panel()->rows().at(other).original));
        // The members of both units with several files are allowed whichever row is selected, so
        // no lookup of the unit is needed.
        near.insert(folder.filePath(QStringLiteral("IMG_0001.JPG")));
        near.insert(folder.filePath(QStringLiteral("IMG_0001.xmp")));
        near.insert(folder.filePath(QStringLiteral("IMG_0002.HEIC")));
        near.insert(folder.filePath(QStringLiteral("IMG_0002.MOV")));
        for (const QString &path : pane->waiting_paths())
            QVERIFY2(near.contains(path), qPrintable(path));
    }

    void choosing_a_unit_entry_selects_its_row()
    {
        select_row(3);
        QListWidget *entries = panel()->photo_pane()->unit_entries();
        QCOMPARE(entries->count(), 2);
        entries->setFocus();
        // The still is the first entry and already the shown row, so one press of Down lands on
        // the video, which is row 4.
        QTest::keyClick(entries, Qt::Key_Down);
        QTRY_COMPARE(panel()->photo_pane()->shown_row(), 4);
        QCOMPARE(panel()->original_table()->currentIndex().row(), 4);
        QCOMPARE(panel()->new_table()->currentIndex().row(), 4);
    }

    void a_picture_or_the_reason_there_is_none()
    {
        // A real photo gives its picture, fitted to the pane; a missing file its type's icon and why.
        make_image(folder.filePath(QStringLiteral("IMG_0001.JPG")), QSize(640, 480));
        PhotoPane *pane = panel()->photo_pane();
        select_row(0);
        // An empty waiting list means that the requests have been answered, so the picture checked
        // next is the final one.
        QTRY_VERIFY(pane->waiting_paths().isEmpty());
        QTRY_VERIFY(!pane->picture()->pixmap().isNull());
        // An icon would be small; a width above twice the entry icon's shows that the photo itself
        // was drawn.
        QVERIFY(pane->picture()->pixmap().width() > PhotoPane::ENTRY_ICON_PX * 2);
        QCOMPARE(pane->picture()->toolTip(), QString());

        // keep.jpg is never written to the folder. The tooltip has to give the reason, while the
        // pixmap is still set because an icon stands in.
        select_row(2);
        QTRY_VERIFY(!pane->picture()->toolTip().isEmpty());
        QVERIFY(!pane->picture()->pixmap().isNull());
        // Later tests expect the sample files to be absent, so the photo goes again.
        QFile::remove(folder.filePath(QStringLiteral("IMG_0001.JPG")));
    }

    void a_hidden_pane_asks_for_nothing()
    {
        // Hidden while its pictures are still asked for: it waits for none of them.
        panel()->photo_pane()->show_row(0);
        // The row was given to the pane directly because select_row runs the event loop, which
        // could let the requests finish before this check.
        QVERIFY(!panel()->photo_pane()->waiting_paths().isEmpty());
        QTest::mouseClick(panel()->photo_pane_button(), Qt::LeftButton);
        QVERIFY(panel()->photo_pane()->waiting_paths().isEmpty());
        QVERIFY(!panel()->is_photo_pane_shown());
        QVERIFY(!panel()->photo_pane()->isVisible());
        // The hidden pane still takes note of the selected row, or select_row would time out; it
        // just requests no pictures.
        select_row(5);
        QCoreApplication::processEvents();
        QVERIFY(panel()->photo_pane()->waiting_paths().isEmpty());
        QCOMPARE(panel()->thumbnails()->unanswered(), 0);
        // Opening the pane again must bring up the row chosen while it was hidden, and it leaves
        // the pane open for the tests that follow.
        QTest::mouseClick(panel()->photo_pane_button(), Qt::LeftButton);
        QVERIFY(panel()->photo_pane()->isVisible());
        QCOMPARE(panel()->photo_pane()->picture()->accessibleName(), QStringLiteral("Photo of Café.jpg"));
    }

    void thumbnails_that_cannot_follow_are_said_once()
    {
        // A thumbnail under the old name, and a folder in the way of its new name: it cannot move.
        const QString cache = qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/thumbnails/normal/");
        QDir().mkpath(cache);
        const QStringList olds { folder.filePath(QStringLiteral("a.jpg")),
            folder.filePath(QStringLiteral("b.jpg")) };
        QList<PathMove> moves;
        for (const QString &old : olds) {
            const QString renamed = old + QStringLiteral(".new.jpg");
            // Writing a file below the ".png" path turns that path into a folder, so no thumbnail
            // file can take the name. For a.jpg the blocked name is the hash of a.jpg.new.jpg.
            write_file(cache + thumbnail_hash(thumbnail_uri(renamed)) + QStringLiteral(".png/in_the_way"));
            moves.append({ old, renamed });
        }
        QSignalSpy lines(panel(), &PreviewPanel::log_line);
        QSignalSpy followed(panel()->thumbnails(), &PhotoThumbnails::renames_followed);
        panel()->follow_renames(moves);
        // The answer comes later by signal, so both spies have to be in place before
        // follow_renames is called.
        QVERIFY(followed.wait());
        QCOMPARE(followed.first().at(1).toInt(), 2);
        // Two moves fail, yet the log gets a single line for the whole batch.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().first().toString().contains(QStringLiteral("Thumbnails were not moved")),
            qPrintable(lines.first().first().toString()));
        // Removes the blocking folders along with the cache folder, so they cannot affect other
        // tests.
        QDir(cache).removeRecursively();
    }
};

QTEST_MAIN(TestPreviewFindAndPhotos)
#include "test_preview_find_and_photos.moc"
