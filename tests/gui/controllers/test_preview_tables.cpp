/*
 * Exercises the preview in a shown main window: two tables side by side, original names left and
 * new names right, over one shared list of rows. Tests hand rows to display_preview(), which shows
 * them at once and measures column widths later in the event loop, so those that depend on the
 * layout wait for preview_fill_finished. Dialogs and menus block the call that opens them, so an
 * answer is planted beforehand and runs from a timer. init() empties the preview before each test,
 * and cleanup() fails a test whose planted answer was never used. The export tests compare the
 * file that was written.
 */
#include "panels/preview_rows_model.h"
#include "panels/preview_panel.h"
#include "dialogs/preview_row_dialogs.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"
#include "main_window_peer.h"
#include "job_record.h"
#include "media_fixtures.h"
#include "message_box_answerer.h"
#include "test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QAction>
#include <QTabWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTextLayout>
#include <QImage>

#include <algorithm>
#include <functional>
#include <memory>


namespace {

// Numbers are padded to four digits: row 7 with prefix IMG gives IMG_0007.jpg and
// 2023-05-01_0007.jpg. The prefix must not contain a marker such as %1, since the second arg()
// would replace it.
PreviewRows numbered_rows(int count, const QString &prefix)
{
    PreviewRows rows;
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("%1_%2.jpg").arg(prefix).arg(i, 4, 10, QLatin1Char('0')),
            QStringLiteral("2023-05-01_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))});
    return rows;
}

// Column 0 serves both tables, because each shows a single column.
QModelIndex cell(QTableView *table, int row)
{
    return table->model()->index(row, 0);
}

QString text_of(QTableView *table, int row, int role = Qt::DisplayRole)
{
    return cell(table, row).data(role).toString();
}

// Reads through the model, so rows scrolled out of sight are included and names come whole, even
// where the view would shorten them.
QStringList column_texts(QTableView *table)
{
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts << text_of(table, row);
    return texts;
}

// Runs `answer` on the next modal dialog or popup menu that opens, once it is there.
void answer_next(const std::function<bool()> &answer)
{
    // Parented to the application so that a test's cleanup can drop answers that were never needed.
    auto *timer = new QTimer(qApp);
    // The name marks an answer as still waiting; cleanup() searches the application's children for
    // it.
    timer->setObjectName(QStringLiteral("pending_answer"));
    // Polls every 10 ms. The timer also fires inside the event loop of a modal dialog or menu,
    // where the test's own code is blocked.
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        // False means that nothing suitable is open yet, so the timer goes on asking.
        if (answer()) {
            timer->stop();
            // deleteLater() removes the timer only once the event loop runs again. Without its
            // name it is no longer found by cleanup(), which would otherwise report a used answer
            // as never used.
            timer->setObjectName(QString());
            timer->deleteLater();
        }
    });
    timer->start();
}

// Picks the entry of the open popup menu whose text is `text` (none: dismisses the menu).
void pick_menu_entry(const QString &text, QStringList *entries = nullptr)
{
    // The entries pointer is kept until the menu opens, so the list it points to must live that
    // long.
    answer_next([text, entries] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        // Goes through all the actions even after a match, so that entries receives the whole
        // menu, with "-" for a separator.
        for (QAction *action : menu->actions()) {
            if (entries)
                entries->append(action->isSeparator() ? QStringLiteral("-") : action->text());
            if (!text.isEmpty() && action->text() == text)
                menu->setActiveAction(action);
        }
        // Return triggers the action made active above; Escape closes the menu without triggering
        // anything.
        QTest::keyClick(menu, text.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
        return true;
    });
}

// Closes the next modal dialog of type T after handing it to `inspect`.
template <typename T>
void close_next_dialog(const std::function<void(T *)> &inspect)
{
    answer_next([inspect] {
        // The cast gives null while no modal dialog is open or while one of another type is, so
        // the answer waits for a T.
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        // Inspect before accept(): accepting lets the blocked call return, after which the dialog
        // may be gone.
        inspect(dialog);
        dialog->accept();
        return true;
    });
}

} // namespace

class TestPreviewTables : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> app;
    // Both tables belong to the window and are borrowed here; left holds the original names and
    // right the new ones.
    QTableView *left = nullptr;
    QTableView *right = nullptr;

    PreviewPanel *controller() { return app->preview(); }

    // Shows the rows and returns once the columns have been measured. A failed wait ends this
    // helper, not the calling test.
    void show_and_fill(const PreviewRows &rows)
    {
        // Must exist before display_preview(), or a finish signal sent early would be missed and
        // the wait would run into its timeout.
        QSignalSpy finished(controller(), &PreviewPanel::preview_fill_finished);
        app->preview()->display_preview(rows);
        if (!rows.isEmpty())
            QVERIFY(finished.wait(10000));
    }

    // The point is in viewport coordinates, as the menu and mouse calls need it, and is usable
    // only while the row is scrolled into view.
    QPoint row_center(QTableView *table, int row) { return table->visualRect(cell(table, row)).center(); }

private slots:
    void initTestCase()
    {
        // Comes before the window is built, so that its settings file and documents folder are
        // looked up under the isolated home.
        isolate_home();
        app = std::make_unique<MainWindow>();
        // The tables' columns are measured here with the room the small offscreen screen gives;
        // the photo pane beside them has tests of its own.
        app->preview()->set_photo_pane_shown(false);
        app->show();
        // Viewport sizes, focus and key events depend on a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        left = app->preview()->original_table();
        right = app->preview()->new_table();
        QVERIFY(left && right);
    }

    void init()
    {
        // Cleared first; the waits at the end then let a stopped fill or a pending header sync run
        // out, so that neither adds to the signals the next test counts.
        app->preview()->clear_preview_rows();
        // With a selection folder left over from another test, the original names could be shown
        // with a folder in front.
        app->preview()->set_selection_folder(QString());
        app->preview()->set_skipped_files({});
        Peer::selected_paths(*app).clear();
        // The previous test's hook refers to locals that no longer exist.
        app->dialogs().save_file_dialog = nullptr;
        QTRY_VERIFY(!controller()->is_filling());
        QTRY_VERIFY(!app->preview()->header_sync_timer()->isActive());
    }

    void cleanup()
    {
        // Used answers have dropped this name, so what is found here was planted and never needed.
        const QList<QTimer *> pending = qApp->findChildren<QTimer *>(QStringLiteral("pending_answer"));
        // Deleted before the check, because QVERIFY2 returns on failure and a leftover answer
        // would then close a dialog of a later test. Afterwards the list is asked only whether it
        // is empty.
        qDeleteAll(pending);
        QVERIFY2(pending.isEmpty(), "an expected dialog or menu never opened");
    }

    void cleanupTestCase() { app.reset(); }

    void rows_show_at_once_then_the_columns_are_sized_once()
    {
        PreviewRows rows = numbered_rows(1000, QStringLiteral("IMG"));
        // The longest name sits far below the visible rows; the column must still fit it.
        rows[999].original = QStringLiteral("IMG_%1.jpg").arg(QString(150, QLatin1Char('x')));
        // Both spies are set up before the rows are shown, so their totals cover the whole fill.
        QSignalSpy header_syncs(app->preview()->header_sync_timer(), &QTimer::timeout);
        QSignalSpy measured(controller(), &PreviewPanel::preview_fill_finished);

        app->preview()->display_preview(rows);
        // Every row is there before the event loop runs, in both tables, from one copy of the rows;
        // each table has the one column it shows.
        QCOMPARE(left->model()->rowCount(), 1000);
        QCOMPARE(right->model()->rowCount(), 1000);
        QCOMPARE(left->model()->columnCount(), 1);
        QCOMPARE(right->model()->columnCount(), 1);
        QCOMPARE(text_of(left, 999), rows[999].original);
        QCOMPARE(text_of(right, 0), rows[0].new_name);
        // Equal addresses prove that the model and the panel share one implicitly shared list;
        // constData() is used because a non-const access could make a copy of its own.
        QVERIFY(controller()->preview_model()->rows().constData() == app->preview()->rows().constData());
        // The bar is on as soon as there are rows; a clear turns it off again, as the test of a
        // stopped fill checks.
        QCOMPARE(left->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Display alone must not size anything: the header sync waits for the event loop.
        QCOMPARE(header_syncs.count(), 0);

        QTRY_COMPARE(header_syncs.count(), 1);
        // By the time of the one sync, measuring has finished, and finished once.
        QCOMPARE(measured.count(), 1);
        // Rows must be equally high in both tables, or scrolling them in step would not keep a
        // file's two names side by side.
        QCOMPARE(left->verticalHeader()->sectionSize(0), right->verticalHeader()->sectionSize(0));
        QCOMPARE(left->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

        const int widest = left->sizeHintForIndex(cell(left, 999)).width();
        // Makes sure the long name really is wider than the table; otherwise the viewport's width
        // would decide the column and the next check would prove nothing.
        QVERIFY(widest > left->viewport()->width());
        QCOMPARE(left->columnWidth(0), widest + 8);
        // The new names all have the same length, so row 0 stands for them. The column takes the
        // larger of viewport and name plus 8: in a viewport of 300, a name of 150 gives 300 and
        // one of 400 gives 408.
        QCOMPARE(right->columnWidth(0),
            std::max(right->viewport()->width(), right->sizeHintForIndex(cell(right, 0)).width() + 8));
        QCOMPARE(app->log()->log_view()->toPlainText().split(QLatin1Char('\n')).last(), QStringLiteral("Preview ready: 1000 files"));

        // Two more turns of the event loop give a repeated sync the chance to show itself.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(header_syncs.count(), 1);
    }

    void a_new_preview_or_a_clear_stops_the_old_fill_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("new preview") << false;
        QTest::newRow("clear") << true;
    }

    void a_new_preview_or_a_clear_stops_the_old_fill()
    {
        QFETCH(bool, clear);
        // The old rows are still being measured when the new ones come: their widest name must not
        // size the new columns.
        PreviewRows old_rows = numbered_rows(20000, QStringLiteral("OLD"));
        // The wide name is in row 0, so it has been measured before the new rows arrive, while
        // most of the 20,000 are still to come.
        old_rows[0].original = QString(300, QLatin1Char('o')) + QStringLiteral(".jpg");
        QSignalSpy measured(controller(), &PreviewPanel::preview_fill_finished);
        app->preview()->display_preview(old_rows);
        QCoreApplication::processEvents(); // one pass has measured the first rows
        // Kept as a starting value, so that the checks below count only signals sent after the
        // switch.
        const qsizetype measured_before = measured.count();

        const PreviewRows fresh = numbered_rows(5, QStringLiteral("NEW"));
        if (clear) {
            // Cleared twice on purpose: a clear with nothing left to clear must change nothing.
            app->preview()->clear_preview_rows();
            app->preview()->clear_preview_rows();
        } else {
            app->preview()->display_preview(fresh);
        }
        QTRY_VERIFY(!controller()->is_filling());
        QTRY_VERIFY(!app->preview()->header_sync_timer()->isActive());
        if (clear) {
            // A fill that was stopped by a clear does not report itself as finished.
            QCOMPARE(measured.count(), measured_before);
            QCOMPARE(left->model()->rowCount(), 0);
            QCOMPARE(left->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(right->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        } else {
            QStringList expected;
            for (const PreviewRow &row : fresh)
                expected << row.original;
            QCOMPARE(column_texts(left), expected);
            // One signal more, for the five new rows; the old fill adds none.
            QCOMPARE(measured.count(), measured_before + 1);
            // The new names are short, so the column has just the viewport's width. Had the old
            // 300-character name counted, it would be far wider.
            QCOMPARE(left->columnWidth(0), left->viewport()->width());
        }
    }

    void rows_cleared_while_measuring_do_not_crash()
    {
        // Rows cleared in the middle of their measuring: the measuring stops, and a row's dialogs
        // find no names.
        PreviewRows rows = numbered_rows(700, QStringLiteral("IMG"));
        QSignalSpy measured(controller(), &PreviewPanel::preview_fill_finished);
        app->preview()->display_preview(rows);
        // No turn of the event loop lies between showing and clearing, so the fill is stopped
        // before it could finish.
        app->preview()->clear_preview_rows();
        QTRY_VERIFY(!controller()->is_filling());
        QCOMPARE(measured.count(), 0);
        QCOMPARE(left->model()->rowCount(), 0);
        QCOMPARE(right->model()->rowCount(), 0);
        QStringList shown;
        // Planted before the call that opens the dialog, since that call does not return while the
        // dialog is open.
        close_next_dialog<PreviewRowDetailsDialog>([&](PreviewRowDetailsDialog *dialog) {
            for (QObject *child : dialog->children()) {
                if (auto *box = qobject_cast<QPlainTextEdit *>(child))
                    shown << box->toPlainText();
            }
        });
        controller()->open_preview_row_details(5);
        // Row 5 no longer exists, so both name boxes come up empty.
        QCOMPARE(shown, (QStringList{QString(), QString()}));
    }

    void cells_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("new_name");
        QTest::addColumn<QString>("shown_new");

        // 86 letters and ".jpg" make 90 characters.
        const QString name90 = QString(86, QLatin1Char('b')) + QStringLiteral(".jpg");
        QTest::newRow("renamed") << "IMG_1.jpg" << "2023-05-01_001.jpg" << "2023-05-01_001.jpg";
        QTest::newRow("unchanged") << "2023-05-01_001.jpg" << "2023-05-01_001.jpg" << "Unchanged (already compliant)";
        // Names are compared with regard to case, so a.JPG to a.jpg counts as a rename and shows
        // the new name.
        QTest::newRow("only letter case differs") << "a.JPG" << "a.jpg" << "a.jpg";
        QTest::newRow("90 characters") << "x.jpg" << name90 << name90;
        QTest::newRow("unchanged 90 characters") << name90 << name90 << "Unchanged (already compliant)";
    }

    // Each cell shows its name; a name too wide for its column is shortened in the middle, and the
    // tooltip holds it whole (also for an unchanged row, whose cell shows the unchanged text).
    void cells()
    {
        QFETCH(QString, original);
        QFETCH(QString, new_name);
        QFETCH(QString, shown_new);
        // The row under test is the second, after an ordinary one, so an answer taken from the
        // wrong row would differ.
        show_and_fill({{QStringLiteral("first.jpg"), QStringLiteral("x.jpg")}, {original, new_name}});
        QCOMPARE(text_of(left, 1), original);
        QCOMPARE(text_of(right, 1), shown_new);
        QCOMPARE(text_of(left, 1, Qt::ToolTipRole), original);
        QCOMPARE(text_of(right, 1, Qt::ToolTipRole), new_name);
        // An exact match rather than a test for two flags: an editable or draggable cell would
        // fail.
        QCOMPARE(cell(right, 1).flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QCOMPARE(cell(left, 1).flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QCOMPARE(cell(left, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
        QCOMPARE(left->textElideMode(), Qt::ElideMiddle);
    }

    // Sidecars and the files of one shot say so in both tables, and rows from several folders show
    // their folder, relative to the selection, before the original name.
    void marks_and_folders_data()
    {
        QTest::addColumn<bool>("two_folders");
        QTest::addColumn<QStringList>("shown_left");
        QTest::addColumn<QStringList>("shown_right");
        QTest::newRow("one folder") << false
                                    << QStringList{"IMG_0001.JPG", "DSC_0042.NEF  (one shot)",
                                           "DSC_0042.xmp  (sidecar)", "DSC_0042.JPG  (one shot)", "IMG_0002.JPG"}
                                    << QStringList{"n1.JPG", "n2.NEF  (one shot)", "n2.xmp  (sidecar)",
                                           "n2.JPG  (one shot)", "n3.JPG"};
        QTest::newRow("two folders") << true
                                     << QStringList{"Paris/IMG_0001.JPG", "Paris/DSC_0042.NEF  (one shot)",
                                            "Paris/DSC_0042.xmp  (sidecar)", "Paris/DSC_0042.JPG  (one shot)",
                                            "Rome/IMG_0002.JPG"}
                                     << QStringList{"n1.JPG", "n2.NEF  (one shot)", "n2.xmp  (sidecar)",
                                            "n2.JPG  (one shot)", "n3.JPG"};
    }

    void marks_and_folders()
    {
        QFETCH(bool, two_folders);
        QFETCH(QStringList, shown_left);
        QFETCH(QStringList, shown_right);
        const QString base = QStringLiteral("/photos/trip");
        const QString paris = base + QStringLiteral("/Paris");
        // With one folder the last row also lies in Paris; folders are then left out of the names
        // altogether.
        const QString last_folder = base + (two_folders ? QStringLiteral("/Rome") : QStringLiteral("/Paris"));
        // A record needs no more than its path here.
        const auto record = [](const QString &folder, const QString &name) {
            auto info = std::make_shared<FileInfo>();
            info->path = folder + u'/' + name;
            return info;
        };
        // The plan's units: a file alone, a raw + JPEG shot whose raw file has a sidecar, a file alone.
        const FileInfoPtr raw = record(paris, QStringLiteral("DSC_0042.NEF"));
        // Each row gives original name, new name, folder, record, unit number and role; a sidecar
        // adds the media file it follows. The sidecar carries the record of its raw file, and the
        // three rows of the shot share unit 1.
        const PreviewRows rows { { QStringLiteral("IMG_0001.JPG"), QStringLiteral("n1.JPG"), paris,
                                     record(paris, "IMG_0001.JPG"), 0 },
            { QStringLiteral("DSC_0042.NEF"), QStringLiteral("n2.NEF"), paris, raw, 1, UnitRole::ShotMember },
            { QStringLiteral("DSC_0042.xmp"), QStringLiteral("n2.xmp"), paris, raw, 1, UnitRole::Sidecar,
                QStringLiteral("DSC_0042.NEF") },
            { QStringLiteral("DSC_0042.JPG"), QStringLiteral("n2.JPG"), paris, record(paris, "DSC_0042.JPG"),
                1, UnitRole::ShotMember },
            { QStringLiteral("IMG_0002.JPG"), QStringLiteral("n3.JPG"), last_folder,
                record(last_folder, "IMG_0002.JPG"), 2 } };
        // Folders are shown relative to this one: /photos/trip/Paris becomes "Paris/".
        controller()->set_selection_folder(base);
        show_and_fill(rows);
        QCOMPARE(column_texts(left), shown_left);
        QCOMPARE(column_texts(right), shown_right);
        // The mark's explanation is the last line of the tooltip, and the name itself, checked
        // further down, is the first.
        QCOMPARE(text_of(left, 2, Qt::ToolTipRole).split(u'\n').last(),
            QStringLiteral("Sidecar of DSC_0042.NEF: it follows that file's new name."));
        // Names the other media file of the shot; the sidecar has the same unit number but is not
        // listed.
        QCOMPARE(text_of(right, 1, Qt::ToolTipRole).split(u'\n').last(),
            QStringLiteral("One shot with DSC_0042.JPG: they share one index."));
        QCOMPARE(text_of(right, 1, Qt::ToolTipRole).split(u'\n').first(), QStringLiteral("n2.NEF"));

        // The saved list marks the same rows, with the same folders.
        QTemporaryDir dir;
        app->dialogs().save_file_dialog = [&](const QString &, const QString &, const QString &) {
            return FileDialogs::SaveAnswer{dir.filePath(QStringLiteral("list.txt")), QStringLiteral("Text Files (*.txt)")};
        };
        controller()->download_preview_list();
        const QString prefix = two_folders ? QStringLiteral("Paris/") : QString();
        const QString last_prefix = two_folders ? QStringLiteral("Rome/") : QString();
        // In the text form a row without a note ends after the new name, with no trailing tab.
        QCOMPARE(QString::fromUtf8(read_all(dir.filePath(QStringLiteral("list.txt")))),
            QStringLiteral("Original name\tNew name\tNote\n") + prefix + QStringLiteral("IMG_0001.JPG\tn1.JPG\n") + prefix
                + QStringLiteral("DSC_0042.NEF\tn2.NEF\tshot\n") + prefix
                + QStringLiteral("DSC_0042.xmp\tn2.xmp\tsidecar of DSC_0042.NEF\n") + prefix
                + QStringLiteral("DSC_0042.JPG\tn2.JPG\tshot\n") + last_prefix + QStringLiteral("IMG_0002.JPG\tn3.JPG\n"));
    }

    // A screen reader finds in each table what the eye sees there: one column of its own names,
    // the table's own name and the column's title.
    void a_screen_reader_reads_each_table_as_shown_data()
    {
        QTest::addColumn<bool>("is_left");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("original names") << true << "Original names" << "Original name"
                                        << QStringList{"IMG_1.jpg", "same.jpg"};
        QTest::newRow("new names") << false << "New names" << "New name"
                                   << QStringList{"2023-05-01_001.jpg", "Unchanged (already compliant)"};
    }

    void a_screen_reader_reads_each_table_as_shown()
    {
        QFETCH(bool, is_left);
        QFETCH(QString, name);
        QFETCH(QString, header);
        QFETCH(QStringList, cells);
        show_and_fill({{QStringLiteral("IMG_1.jpg"), QStringLiteral("2023-05-01_001.jpg")},
            {QStringLiteral("same.jpg"), QStringLiteral("same.jpg")}});
        // The interface stays with Qt's accessibility cache and is not to be deleted here.
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(is_left ? left : right);
        QVERIFY(view);
        QCOMPARE(view->text(QAccessible::Name), name);
        QAccessibleTableInterface *table = view->tableInterface();
        QVERIFY(table);
        // The rows hold two names, but each table may offer a screen reader only the one it shows.
        QCOMPARE(table->columnCount(), 1);
        QCOMPARE(table->rowCount(), 2);
        for (int row = 0; row < cells.size(); ++row) {
            QAccessibleInterface *cell_iface = table->cellAt(row, 0);
            QVERIFY(cell_iface);
            QCOMPARE(cell_iface->text(QAccessible::Name), cells.at(row));
        }
        // A second column must not be reachable by its index either.
        QVERIFY(!table->cellAt(0, 1));
        // The title is reached through a cell, the way a screen reader asks for the header of the
        // place it is at.
        const QList<QAccessibleInterface *> headers = table->cellAt(0, 0)->tableCellInterface()->columnHeaderCells();
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers.first()->text(QAccessible::Name), header);
    }

    void selection_and_scrolling_stay_in_step()
    {
        show_and_fill(numbered_rows(400, QStringLiteral("IMG")));
        // Selecting in one table must move both the current row and the selection of the other.
        left->selectRow(7);
        QCOMPARE(right->currentIndex().row(), 7);
        QCOMPARE(right->currentIndex().column(), 0);
        QCOMPARE(right->selectionModel()->selectedRows().value(0).row(), 7);

        // A key move selects before it moves the current row; the other table follows the selection.
        right->setFocus();
        QTest::keyClick(right, Qt::Key_Down);
        QCOMPARE(right->selectionModel()->selectedRows().value(0).row(), 8);
        QCOMPARE(left->selectionModel()->selectedRows().value(0).row(), 8);

        // 400 rows could not reach 1234 if the bar counted rows, so the value is in pixels and
        // both tables must agree to the pixel.
        left->verticalScrollBar()->setValue(1234);
        QCOMPARE(right->verticalScrollBar()->value(), 1234);
        // Checked from the other side as well, since the link has to work both ways.
        right->verticalScrollBar()->setValue(321);
        QCOMPARE(left->verticalScrollBar()->value(), 321);
        // Horizontal scrolling stays each table's own.
        left->horizontalScrollBar()->setValue(left->horizontalScrollBar()->maximum());
        QCOMPARE(right->horizontalScrollBar()->value(), 0);
    }

    // Scrolled to the end, the last row shows whole: the horizontal scroll bar lies below it.
    void last_row_stays_whole_above_the_scroll_bar()
    {
        // The names are long and the rows many enough for a vertical scroll range, which is
        // checked below before it is used.
        show_and_fill(numbered_rows(40, QStringLiteral("2016-08-16___010___02_Lyon")));
        QApplication::processEvents();
        for (QTableView *table : {left, right}) {
            QScrollBar *vertical = table->verticalScrollBar();
            // Retried because the range is known only after the tables have been laid out.
            QTRY_VERIFY(vertical->maximum() > 0);
            vertical->setValue(vertical->maximum());
            const int column = 0;
            // This rectangle is in viewport coordinates, so only the viewport's height matters for
            // it, not the position within the table.
            const QRect last = table->visualRect(table->model()->index(table->model()->rowCount() - 1, column));
            const QRect viewport = table->viewport()->geometry();
            // QRect::bottom() is the last pixel inside: in a viewport 200 high, a row that fits
            // exactly has its bottom at 199, hence "less than".
            QVERIFY2(last.bottom() < viewport.height(),
                qPrintable(QStringLiteral("row bottom %1, viewport height %2").arg(last.bottom()).arg(viewport.height())));
            // Anywhere else, a row the bottom edge would cut is not shown at all.
            for (const int value : {0, 7, vertical->maximum() / 2, vertical->maximum() - 5}) {
                // The positions tried are the top, an offset of a few pixels, the middle and just
                // short of the end, so that the lower edge can fall inside a row.
                vertical->setValue(value);
                QWidget *view = table->viewport();
                // The viewport hides a cut row by a mask. An empty mask means that none is set and
                // the whole viewport shows.
                const QRect shown = view->mask().isEmpty() ? view->rect() : view->mask().boundingRect();
                // Takes the row at the lowest visible pixel. If that row went on below it, it
                // would be cut, so its bottom must not lie deeper than the visible area.
                const int bottom_row = table->rowAt(shown.bottom());
                QVERIFY(bottom_row >= 0);
                QVERIFY2(table->visualRect(table->model()->index(bottom_row, column)).bottom() <= shown.bottom(),
                    qPrintable(QStringLiteral("row %1 cut at scroll %2").arg(bottom_row).arg(value)));
            }
            QScrollBar *bar = table->horizontalScrollBar();
            QVERIFY(bar->isVisible());
            // Mapped into the table's coordinates, in which viewport's rectangle is given as well;
            // only then can the two be compared.
            const int bar_top = bar->mapTo(table, QPoint(0, 0)).y();
            QVERIFY2(bar_top > viewport.bottom(),
                qPrintable(QStringLiteral("scroll bar top %1, viewport bottom %2").arg(bar_top).arg(viewport.bottom())));
        }
    }

    // A name with underscores and Chinese characters, in the English window: the row is as tall as
    // the tallest script's line, and the underscores are drawn inside it (no grid line across them).
    void underscores_and_chinese_inside_their_row()
    {
        const QString name = QStringLiteral("2016-08-16___001___巴黎___埃菲尔铁塔___08.22.31__IMG_1001.HEIC");
        // Two rows with the same name, so that the first has a neighbour below that could paint
        // over its lower edge.
        show_and_fill({ { QStringLiteral("IMG_1001.HEIC"), name }, { QStringLiteral("IMG_1002.HEIC"), name } });
        QApplication::processEvents();
        QVERIFY(!right->showGrid());
        // Selection and current row are removed, because a highlight could count as bright pixels
        // and pass for a long run.
        right->clearSelection();
        right->setCurrentIndex(QModelIndex());
        const QRect row = right->visualRect(cell(right, 0));
        QVERIFY(row.height() > 0);
        const QImage image = right->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Takes a pixel for text when its strongest channel is above 110; the row's background has
        // to stay below that for the scan to mean anything.
        const auto bright = [&image](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            return std::max({ c.red(), c.green(), c.blue() }) > 110;
        };
        // The underscores are the longest level runs of text pixels in the row.
        const int underscores = QFontMetrics(right->font()).horizontalAdvance(QStringLiteral("__"));
        int longest = 0;
        int longest_y = -1;
        // Looks three pixels beyond the row on either side, so that underscores drawn outside it
        // are found and fail the position check instead of being missed.
        for (int y = row.top() - 3; y <= row.bottom() + 3; ++y) {
            if (y < 0 || y >= image.height())
                continue;
            int run = 0;
            for (int x = row.left(); x <= std::min(row.right(), image.width() - 1); ++x) {
                // A run grows with each bright pixel and starts again at a dark one, so gaps
                // between letters end it.
                run = bright(x, y) ? run + 1 : 0;
                if (run > longest) {
                    longest = run;
                    longest_y = y;
                }
            }
        }
        // A run at least two underscores wide shows that an underscore line was found and not a
        // stroke of a letter.
        QVERIFY2(longest >= underscores,
            qPrintable(QStringLiteral("longest run %1 px, two underscores %2 px").arg(longest).arg(underscores)));
        // Strictly inside: the first and the last pixel line of the row are not allowed.
        QVERIFY2(longest_y > row.top() && longest_y < row.bottom(),
            qPrintable(QStringLiteral("underscores at y %1, row %2..%3").arg(longest_y).arg(row.top()).arg(row.bottom())));
        // Every text pixel of the row lies inside it (nothing cut by the row below).
        QTextLayout layout(name, right->font(), right->viewport());
        layout.beginLayout();
        // The layout uses the table's font and falls back to others for the Chinese characters, so
        // the line's height covers the tallest of them.
        const QTextLine line = layout.createLine();
        layout.endLayout();
        QVERIFY2(row.height() >= int(line.height()),
            qPrintable(QStringLiteral("row %1 px, line %2 px").arg(row.height()).arg(line.height())));
    }

    void context_menu_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("clipboard");

        QTest::newRow("copy original") << "left" << "Copy original name" << "same.jpg";
        // What is copied is the new name, not the "Unchanged" text that the cell shows.
        QTest::newRow("copy new of an unchanged row: the name itself") << "right" << "Copy new name" << "same.jpg";
        QTest::newRow("copy both") << "right" << "Copy both (original\\tnew)" << "same.jpg\tsame.jpg";
        // The left table is used with no entry to pick; the clipboard must still hold the text set
        // before the menu opened.
        QTest::newRow("dismissed") << "left" << "" << "untouched";
    }

    void context_menu()
    {
        QFETCH(QString, side);
        QFETCH(QString, entry);
        QFETCH(QString, clipboard);
        PreviewRows rows = numbered_rows(10, QStringLiteral("IMG"));
        rows[3] = {QStringLiteral("same.jpg"), QStringLiteral("same.jpg")};
        show_and_fill(rows);
        // A known text, so that an entry which copies nothing and a dismissed menu can both be
        // recognised.
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        QTableView *table = side == QStringLiteral("left") ? left : right;
        QStringList entries;
        // Has to be planted first, as showing the menu blocks until it is closed.
        pick_menu_entry(entry, &entries);
        if (side == QStringLiteral("left"))
            app->preview()->show_preview_context_menu(QStringLiteral("left"), row_center(table, 3));
        else
            app->preview()->show_preview_context_menu(QStringLiteral("right"), row_center(table, 3));
        // Both sides offer the same entries in the same order, whichever of them the row asks for.
        QCOMPARE(entries, (QStringList{"View details…", "View diff…", "-", "Copy original name", "Copy new name",
                              "Copy both (original\\tnew)"}));
        // Opening the menu also makes the row under the pointer the current one, in both tables.
        QCOMPARE(left->currentIndex().row(), 3);
        QCOMPARE(right->currentIndex().row(), 3);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    }

    void context_menu_below_the_last_row_shows_nothing()
    {
        show_and_fill(numbered_rows(3, QStringLiteral("IMG")));
        bool menu_seen = false;
        // A timer of its own instead of answer_next(): here no menu is expected, and cleanup()
        // would fail the test over an answer never used.
        auto *guard = new QTimer(this);
        connect(guard, &QTimer::timeout, this, [&menu_seen] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                menu_seen = true;
                popup->close();
            }
        });
        guard->start(10);
        const QRect last = left->visualRect(cell(left, 2));
        // A menu would block this call until the guard closed it.
        app->preview()->show_preview_context_menu(QStringLiteral("left"), QPoint(last.center().x(), last.bottom() + 20));
        guard->deleteLater();
        QVERIFY(!menu_seen);
        // No row became current, so the click below the last row had no effect on the tables
        // either.
        QCOMPARE(left->currentIndex().row(), -1);
    }

    void menu_opens_the_row_dialogs()
    {
        PreviewRows rows = numbered_rows(5, QStringLiteral("IMG"));
        show_and_fill(rows);
        QString details_names;
        // Two answers wait at the same time, one for the menu and one for the dialog it opens.
        // They do not get in each other's way, since one looks for a popup and the other for a
        // modal window.
        pick_menu_entry(QStringLiteral("View details…"));
        close_next_dialog<PreviewRowDetailsDialog>([&](PreviewRowDetailsDialog *dialog) {
            details_names = dialog->windowTitle();
        });
        app->preview()->show_preview_context_menu(QStringLiteral("left"), row_center(left, 2));
        QCOMPARE(details_names, QStringLiteral("Preview details"));

        QString diff_html;
        pick_menu_entry(QStringLiteral("View diff…"));
        close_next_dialog<PreviewRowDiffDialog>([&](PreviewRowDiffDialog *dialog) { diff_html = dialog->html(); });
        app->preview()->show_preview_context_menu(QStringLiteral("right"), row_center(right, 4));
        // Compares with the HTML built from row 4's names, which shows that the dialog got the row
        // that was clicked.
        QCOMPARE(diff_html, PreviewRowDiffDialog::_build_html(rows[4].original, rows[4].new_name));
    }

    void keys_on_a_selected_row()
    {
        PreviewRows rows = numbered_rows(5, QStringLiteral("IMG"));
        show_and_fill(rows);
        left->selectRow(2);
        left->setFocus();
        // The copy key gives the new name even though the table with the original names has the
        // focus.
        QTest::keyClick(left, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), rows[2].new_name);

        QStringList shown;
        close_next_dialog<PreviewRowDetailsDialog>([&](PreviewRowDetailsDialog *dialog) {
            for (QObject *child : dialog->children()) {
                if (auto *box = qobject_cast<QPlainTextEdit *>(child))
                    shown << box->toPlainText();
            }
        });
        // The row was selected in the left table; Return in the right one opens the same row,
        // because the selection is mirrored.
        right->setFocus();
        QTest::keyClick(right, Qt::Key_Return);
        // The boxes come in the order they were added to the dialog: the original name first, then
        // the new one.
        QCOMPARE(shown, (QStringList{rows[2].original, rows[2].new_name}));
    }

    void double_click_opens_the_details()
    {
        PreviewRows rows = numbered_rows(5, QStringLiteral("IMG"));
        show_and_fill(rows);
        // A starting value that differs from the expected empty text, so that a dialog which never
        // opened is not mistaken for one without reasons.
        QString reasons = QStringLiteral("not opened");
        close_next_dialog<PreviewRowDetailsDialog>([&](PreviewRowDetailsDialog *dialog) { reasons = dialog->reasons_text(); });
        // A person's double-click: the first press picks the row, the second opens it.
        QTest::mousePress(right->viewport(), Qt::LeftButton, Qt::NoModifier, row_center(right, 1));
        QTest::mouseRelease(right->viewport(), Qt::LeftButton, Qt::NoModifier, row_center(right, 1));
        QTest::mouseDClick(right->viewport(), Qt::LeftButton, Qt::NoModifier, row_center(right, 1));
        QCOMPARE(reasons, QString()); // no records held: the names alone
    }

    // The details of a row tell why it got its name, from the record the row carries.
    void details_say_where_the_time_came_from()
    {
        // Two records with different origins of their time: this one is read from tags, the other
        // is taken from the folder's name.
        FileInfo tagged;
        tagged.path = QStringLiteral("/photos/Trip/IMG_0001.jpg");
        tagged.capture_time = capture_time_of(QStringLiteral("2016-08-16_08.22.31"));
        tagged.make = QStringLiteral("Apple");
        auto dated = std::make_shared<FileInfo>();
        dated->path = QStringLiteral("/photos/20230815___Tokyo/scan.png");
        // A date without a time of day; the details then speak of a capture date instead of a
        // capture time.
        dated->capture_time = capture_time_of(QStringLiteral("2023-08-15"));
        dated->city_name = QStringLiteral("Tokyo");
        // This flag makes the details name the dated folder as the source.
        dated->is_folder_date_fallback = true;
        show_and_fill(
            { { QStringLiteral("IMG_0001.jpg"), QStringLiteral("20160816_001_2016-08-16_08.22.31.jpg"),
                  QStringLiteral("/photos/Trip"), std::make_shared<FileInfo>(tagged), 0 },
                { QStringLiteral("scan.png"), QStringLiteral("20230815_001.png"),
                    QStringLiteral("/photos/20230815___Tokyo"), dated, 1 } });

        QStringList reasons;
        for (int row : {0, 1}) {
            // One answer per opened dialog: a planted answer is used up when its dialog closes.
            close_next_dialog<PreviewRowDetailsDialog>(
                [&](PreviewRowDetailsDialog *dialog) { reasons << dialog->reasons_text(); });
            controller()->open_preview_row_details(row);
        }
        QCOMPARE(reasons.size(), 2);
        QVERIFY2(reasons[0].contains(QStringLiteral("Capture time: 2016-08-16 08:22:31, read from the file's tags")),
            qPrintable(reasons[0]));
        QVERIFY2(reasons[0].contains(QStringLiteral("Camera make: Apple")), qPrintable(reasons[0]));
        QVERIFY2(reasons[1].contains(QStringLiteral("Capture date: 2023-08-15, taken from the dated folder name "
                                                    "“20230815___Tokyo”")),
            qPrintable(reasons[1]));
        // There are two rows, so 7 lies beyond the end; it and -1 must give a null record instead
        // of reading outside the list.
        QVERIFY(!controller()->preview_record_for_row(7));
        QVERIFY(!controller()->preview_record_for_row(-1));
    }

    // Neighbouring names that mislead: two stills that share a name but are no shot, two shots with
    // the same names in two folders, and a sidecar whose media file has no capture time beside a
    // file of the same name elsewhere. The marks, tooltips, details and the saved list's Note
    // follow the plan's units, never the names.
    void marks_follow_the_plan_where_neighbours_mislead()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("Import"));
        const QString dto = QStringLiteral("-DateTimeOriginal=2004:06:09 16:02:35");
        QList<TagStamp> stamps;
        // Both folders get the same two file names, and their JPEG files the same time, so a mark
        // that ignored the folder would join the two shots.
        for (const QString &folder : { QStringLiteral("Paris"), QStringLiteral("Rome") }) {
            QVERIFY(!copy_corpus_file(
                QStringLiteral("exiftool-raw/Nikon.nef"), root + u'/' + folder + QStringLiteral("/DSC_1.NEF"))
                         .isEmpty());
            stamps.append({ make_image(root + u'/' + folder + QStringLiteral("/DSC_1.JPG")), { dto } });
        }
        // Two stills that differ only in their extension and have the same time; they must not be
        // taken for a shot.
        stamps.append({ make_image(root + QStringLiteral("/Lyon/IMG_5.jpg")), { dto } });
        stamps.append({ make_image(root + QStringLiteral("/Lyon/IMG_5.jpeg")), { dto } });
        stamps.append({ make_image(root + QStringLiteral("/Nice/note.jpg")), { dto } });
        make_image(root + QStringLiteral("/Lyon/note.jpg")); // no capture time: skipped
        // Belongs to Lyon/note.jpg, which is skipped. It must not be attached to Nice/note.jpg,
        // the file of the same name that does get a row.
        write_file(root + QStringLiteral("/Lyon/note.xmp"), "<x/>");
        QVERIFY(stamp_tags(stamps));

        JobRecord record;
        // A real preview run, so that the rows and the plan compared below come from the same
        // source.
        const PreviewResult result = run_preview({ { root } }, record);
        QVERIFY2(result.end.success, qPrintable(record.log.join(u'\n')));
        QVERIFY(result.plan);
        controller()->set_selection_folder(root);
        show_and_fill(result.rows);

        // The plan's shots: the units of more than one media file.
        QHash<QString, QStringList> unit_files;
        // The way back from a file to its unit, needed because a row is looked up by its record's
        // path.
        QHash<QString, QString> unit_of_file;
        for (const RenameOp &op : result.plan->ops) {
            // Entries that follow another file are left out, so that a media file with a sidecar
            // does not look like a shot of two.
            if (!op.follows.isEmpty())
                continue;
            unit_files[op.unit].append(op.src);
            unit_of_file.insert(op.src, op.unit);
        }
        const PreviewRows &rows = controller()->rows();
        // Nine files lie on disk; Lyon/note.jpg has no capture time and its sidecar follows it,
        // which leaves seven rows.
        QCOMPARE(rows.size(), 7);
        QStringList shown;
        for (int row = 0; row < rows.size(); ++row) {
            const QString file = rows.at(row).record->path;
            // Leads from the row's file to its unit and on to the unit's files; more than one of
            // them makes a shot.
            const QStringList members = unit_files.value(unit_of_file.value(file));
            const bool shot = members.size() > 1;
            QCOMPARE(text_of(left, row).endsWith(QStringLiteral("  (one shot)")), shot);
            QVERIFY(!text_of(left, row).endsWith(QStringLiteral("  (sidecar)")));
            shown << text_of(left, row);
            if (!shot)
                continue;
            // The tooltip names the other files of its own shot only.
            QStringList others;
            for (const QString &member : members) {
                if (member != file)
                    others << QFileInfo(member).fileName();
            }
            QCOMPARE(text_of(left, row, Qt::ToolTipRole).split(u'\n').last(),
                QStringLiteral("One shot with %1: they share one index.")
                    .arg(others.join(QStringLiteral(", "))));
        }
        // The rows are ordered by folder and then by name; the row numbers 5 and 2 used below rely
        // on that order.
        QCOMPARE(shown,
            (QStringList { "Lyon/IMG_5.jpeg", "Lyon/IMG_5.jpg", "Nice/note.jpg",
                "Paris/DSC_1.JPG  (one shot)", "Paris/DSC_1.NEF  (one shot)", "Rome/DSC_1.JPG  (one shot)",
                "Rome/DSC_1.NEF  (one shot)" }));
        QVERIFY(QFile::exists(root + QStringLiteral("/Lyon/note.xmp")));

        // The details name the shot's files and the sidecars that follow the row's file.
        QString details;
        close_next_dialog<PreviewRowDetailsDialog>(
            [&](PreviewRowDetailsDialog *dialog) { details = dialog->reasons_text(); });
        // Row 5 is Rome/DSC_1.JPG, one half of the second shot.
        controller()->open_preview_row_details(5);
        QVERIFY2(details.contains(QStringLiteral("Shot: DSC_1.JPG, DSC_1.NEF share one index")),
            qPrintable(details));
        close_next_dialog<PreviewRowDetailsDialog>(
            [&](PreviewRowDetailsDialog *dialog) { details = dialog->reasons_text(); });
        // Row 2 is Nice/note.jpg: it is in no shot, and the sidecar in Lyon must not be mentioned.
        controller()->open_preview_row_details(2);
        QVERIFY2(!details.contains(QStringLiteral("Sidecar")) && !details.contains(QStringLiteral("Shot:")),
            qPrintable(details));

        // The saved list's Note says the same.
        app->dialogs().save_file_dialog = [&](const QString &, const QString &, const QString &) {
            return FileDialogs::SaveAnswer { dir.filePath(QStringLiteral("list.csv")),
                QStringLiteral("CSV Files (*.csv)") };
        };
        controller()->download_preview_list();
        QStringList notes;
        const QStringList lines = QString::fromUtf8(read_all(dir.filePath(QStringLiteral("list.csv"))))
                                      .split(QStringLiteral("\r\n"));
        // Leaves out the header and the empty piece after the last line break. The note is the
        // third field; a plain split at commas will do, since none of these names contains one.
        for (const QString &line : lines.mid(1, 7))
            notes << line.section(u',', 2);
        QCOMPARE(notes, (QStringList { "", "", "", "shot", "shot", "shot", "shot" }));
    }

    // An extension .csv or .txt in the chosen name decides the format, in any case of letters and
    // against the filter. Otherwise the filter's extension is added, or .csv without a filter:
    // "list.dat" under the text filter becomes list.dat.txt.
    void export_target_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("csv");

        const QString csv = QStringLiteral("CSV Files (*.csv)");
        const QString txt = QStringLiteral("Text Files (*.txt)");
        QTest::newRow("no extension, CSV filter") << "list" << csv << "list.csv" << true;
        QTest::newRow("no extension, text filter") << "list" << txt << "list.txt" << false;
        QTest::newRow("no extension, no filter") << "list" << "" << "list.csv" << true;
        QTest::newRow("capital .CSV kept, written as CSV") << "LIST.CSV" << txt << "LIST.CSV" << true;
        QTest::newRow(".txt under the CSV filter stays text") << "list.txt" << csv << "list.txt" << false;
        QTest::newRow("other extension gets one more") << "list.dat" << txt << "list.dat.txt" << false;
        QTest::newRow("dotted name") << "rename.list.v2" << csv << "rename.list.v2.csv" << true;
    }

    void export_target()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        QFETCH(bool, csv);
        QTemporaryDir dir;
        // No wait for the fill: the list is written from the rows, which are complete at once, and
        // not from the measured tables.
        app->preview()->display_preview({{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}});
        QString title;
        QString proposed;
        app->dialogs().save_file_dialog = [&](const QString &t, const QString &p, const QString &) {
            title = t;
            proposed = p;
            return FileDialogs::SaveAnswer{dir.filePath(chosen), filter};
        };
        app->preview()->download_preview_list();
        QCOMPARE(title, QStringLiteral("Save list"));
        // The folder must hold exactly this one file, so a second file under the uncompleted name
        // would be noticed.
        QCOMPARE(list_names(dir.path()), QStringList{written});
        const QByteArray bytes = read_all(dir.filePath(written));
        // A CSV file starts with the UTF-8 byte-order mark, a text file does not.
        QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), csv);
        // An empty note still leaves its comma in the CSV form; the text form has neither comma
        // nor CRLF here.
        QCOMPARE(bytes.contains("a.jpg,b.jpg,\r\n"), csv);
        // The status bar gives the file's name alone, while the log gives the whole path.
        QCOMPARE(app->statusBar()->currentMessage(), QStringLiteral("Saved: %1").arg(written));
        QVERIFY(app->log()->log_view()->toPlainText().endsWith(QStringLiteral("Saved: %1").arg(dir.filePath(written))));
    }

    void export_contents_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QByteArray>("expected");
        // A field with a comma or a quote is put in quotes and its inner quotes are doubled: say
        // "hi".jpg becomes "say ""hi"".jpg". Skipped files come after the rows with their reason
        // in the second column.
        QTest::newRow("csv") << "list.csv"
                             << QByteArray("\xEF\xBB\xBF"
                                           "Original name,New name,Note\r\n"
                                           "\"Paris, day 1.jpg\",2023-05-01_001.jpg,\r\n"
                                           "\"say \"\"hi\"\".jpg\",2023-05-01_002.jpg,\r\n"
                                           "kept.jpg,Unchanged (already compliant),\r\n"
                                           "/photos/no date.jpg,Skipped: missing capture time metadata,\r\n"
                                           "\"/photos/a,b.png\",Skipped: missing capture time metadata,\r\n"
                                           "/photos/caf\\xE9.jpg,Skipped: name is not valid UTF-8,\r\n");
        // Separated by tabs, so commas and quotes stand as they are, and a row without a note has
        // no third field.
        QTest::newRow("text") << "list.txt"
                              << QByteArray("Original name\tNew name\tNote\n"
                                            "Paris, day 1.jpg\t2023-05-01_001.jpg\n"
                                            "say \"hi\".jpg\t2023-05-01_002.jpg\n"
                                            "kept.jpg\tUnchanged (already compliant)\n"
                                            "/photos/no date.jpg\tSkipped: missing capture time metadata\n"
                                            "/photos/a,b.png\tSkipped: missing capture time metadata\n"
                                            "/photos/caf\\xE9.jpg\tSkipped: name is not valid UTF-8\n");
    }

    void export_contents()
    {
        QFETCH(QString, chosen);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        // An earlier file of the same name is replaced whole.
        write_file(dir.filePath(chosen), QByteArray(5000, 'z'));
        app->preview()->display_preview({{QStringLiteral("Paris, day 1.jpg"), QStringLiteral("2023-05-01_001.jpg")},
            {QStringLiteral("say \"hi\".jpg"), QStringLiteral("2023-05-01_002.jpg")},
            {QStringLiteral("kept.jpg"), QStringLiteral("kept.jpg")}});
        // Every reason a file was left alone has its line, after the rows.
        const QString no_time = QString::fromLatin1(SKIP_REASON_MISSING_CAPTURE_TIME);
        // Skipped files are given with their full path, which is also how the list writes them.
        app->preview()->set_skipped_files({{QStringLiteral("/photos/no date.jpg"), no_time},
            {QStringLiteral("/photos/a,b.png"), no_time},
            {QStringLiteral("/photos/caf\\xE9.jpg"), QString::fromLatin1(SKIP_REASON_INVALID_NAME)}});
        app->dialogs().save_file_dialog = [&](const QString &, const QString &, const QString &) {
            return FileDialogs::SaveAnswer{dir.filePath(chosen), QStringLiteral("CSV Files (*.csv)")};
        };
        app->preview()->download_preview_list();
        QCOMPARE(read_all(dir.filePath(chosen)), expected);
    }

    // The list is a document: its save dialog starts in the documents folder, not among the photos it
    // names, and then where it was last saved, also after a restart (the settings file keeps it).
    void export_starts_in_the_documents_folder_then_where_it_was_saved()
    {
        const QString home = QDir::homePath();
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The documents folder is deleted with all its contents further down, so the test must not
        // go on unless that folder lies inside the isolated home.
        QVERIFY2(documents.startsWith(home + u'/'), qPrintable(documents));
        QTemporaryDir dir;
        const QString photo = write_file(dir.filePath(QStringLiteral("album/a.jpg")));
        const QString lists = dir.filePath(QStringLiteral("lists"));
        QVERIFY(QDir().mkpath(lists));
        // A selection is made so that a dialog starting among the photos would show up as the
        // album folder in proposed.
        QVERIFY(app->select_paths({ dir.filePath(QStringLiteral("album")) }));
        // Forgets any folder remembered from an export in an earlier test.
        app->preview()->set_list_folder({});
        QStringList proposed;
        QStringList names;
        QString filters;
        FileDialogs::SaveAnswer answer;
        // Runs one export in the given window and records the folder, name and filters it
        // proposed. It reads answer at the moment of the call, so an empty one means that the
        // dialog was cancelled.
        const auto ask = [&](MainWindow &window) {
            window.dialogs().save_file_dialog = [&](const QString &, const QString &p, const QString &f) {
                proposed.append(QFileInfo(p).absolutePath());
                names.append(QFileInfo(p).fileName());
                filters = f;
                return answer;
            };
            // Skipped files alone are worth a list.
            window.preview()->set_skipped_files({ { photo, QString::fromLatin1(SKIP_REASON_MISSING_CAPTURE_TIME) } });
            window.preview()->download_preview_list();
        };

        // No documents folder: the home folder. Then the documents folder, while nothing was saved.
        QDir(documents).removeRecursively();
        ask(*app);
        QVERIFY(QDir().mkpath(documents));
        ask(*app);
        QCOMPARE(proposed, (QStringList { home, documents }));
        QCOMPARE(filters, QStringLiteral("CSV Files (*.csv);;Text Files (*.txt)"));
        // Cancelled: nothing written, nothing remembered.
        QCOMPARE(list_names(dir.filePath(QStringLiteral("album"))), QStringList { QStringLiteral("a.jpg") });
        // Both dialogs so far were cancelled, and a cancelled dialog must not set the remembered
        // folder.
        QVERIFY(app->preview()->list_folder().isEmpty());

        // Saved elsewhere: the next save starts there, in this window and in the next one.
        answer = { QDir(lists).filePath(QStringLiteral("names.csv")), QStringLiteral("CSV Files (*.csv)") };
        ask(*app);
        QVERIFY(QFileInfo::exists(QDir(lists).filePath(QStringLiteral("names.csv"))));
        // From here on the dialogs are cancelled again; only the folder they propose matters.
        answer = {};
        proposed.clear();
        ask(*app);
        {
            // A second window on the same settings: it can propose the lists folder only if the
            // first window has already stored it.
            MainWindow restarted;
            ask(restarted);
        }
        // Once that folder is gone, the documents folder again.
        QVERIFY(QDir(lists).removeRecursively());
        ask(*app);
        // One entry each for the same window, the restarted one and the call after the folder was
        // removed.
        QCOMPARE(proposed, (QStringList { lists, lists, documents }));
        // The name proposed is made anew from date and time on each call; it does not take over
        // "names.csv" from the earlier save.
        for (const QString &name : std::as_const(names)) {
            QVERIFY2(QRegularExpression(QStringLiteral("^rename_list_\\d{8}_\\d{6}\\.csv$")).match(name).hasMatch(),
                qPrintable(name));
        }
    }

    void export_without_a_preview_asks_for_one()
    {
        bool asked = false;
        app->dialogs().save_file_dialog = [&](const QString &, const QString &, const QString &) {
            asked = true;
            return FileDialogs::SaveAnswer{};
        };
        // Nothing is planned, and the answerer puts "unplanned: " before such a box, which the
        // expected text takes into account.
        MessageBoxAnswerer boxes;
        app->preview()->download_preview_list();
        QTRY_COMPARE(boxes.shown(), QStringList{QStringLiteral("unplanned: Notice|Please click “Preview Renames” first.")});
        // Without rows and without skipped files the export must stop before the file dialog.
        QVERIFY(!asked);
    }

    // "list" becomes "list.csv": a file of that name was never confirmed in the dialog, so it is
    // replaced only after a Yes.
    void export_asks_before_replacing_a_file_under_the_completed_name_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("No keeps the file") << false;
        QTest::newRow("Yes replaces it") << true;
    }

    void export_asks_before_replacing_a_file_under_the_completed_name()
    {
        QFETCH(bool, replace);
        QTemporaryDir dir;
        const QString existing = write_file(dir.filePath(QStringLiteral("list.csv")), QByteArray("keep me"));
        app->preview()->display_preview({{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}});
        app->dialogs().save_file_dialog = [&](const QString &, const QString &, const QString &) {
            // The name comes without an extension, so the completed list.csv is one the file
            // dialog itself never asked about.
            return FileDialogs::SaveAnswer{dir.filePath(QStringLiteral("list")), QStringLiteral("CSV Files (*.csv)")};
        };
        MessageBoxAnswerer boxes;
        boxes.plan({replace ? QMessageBox::Yes : QMessageBox::No});
        app->preview()->download_preview_list();
        // value(0) gives an empty entry when no box was seen, so the comparison fails instead of
        // reading outside the list.
        QCOMPARE(boxes.seen.value(0).text, QStringLiteral("list.csv already exists. Replace it?"));
        QCOMPARE(read_all(existing).startsWith("keep me"), !replace);
        // The same single file in both cases: neither "list" nor a temporary file is left beside
        // it.
        QCOMPARE(list_names(dir.path()), QStringList{QStringLiteral("list.csv")});
    }

    void export_failure_is_reported_and_leaves_nothing()
    {
        QTemporaryDir dir;
        // A plain file used as if it were a folder: the path below it cannot be opened on any
        // platform, whatever rights the user has.
        const QString blocker = write_file(dir.filePath(QStringLiteral("not_a_folder")));
        app->preview()->display_preview({{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}});
        app->dialogs().save_file_dialog = [&](const QString &, const QString &, const QString &) {
            return FileDialogs::SaveAnswer{blocker + QStringLiteral("/list.csv"), QString()};
        };
        const QString log_before = app->log()->log_view()->toPlainText();
        MessageBoxAnswerer boxes;
        app->preview()->download_preview_list();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.value(0).title, QStringLiteral("Warning"));
        const QString text = boxes.seen.value(0).text;
        // "Failed to save: " is 16 characters long, so a longer text means that a reason follows
        // it.
        QVERIFY2(text.startsWith(QStringLiteral("Failed to save: ")) && text.size() > 16, qPrintable(text));
        QCOMPARE(app->statusBar()->currentMessage(), QStringLiteral("Save failed"));
        // A failed export is reported by the box and the status bar; the log stays as it was.
        QCOMPARE(app->log()->log_view()->toPlainText(), log_before);
        QCOMPARE(list_names(dir.path()), QStringList{QStringLiteral("not_a_folder")});
    }
};

// As the class is declared in this .cpp file, the moc output included below provides its
// meta-object code.
QTEST_MAIN(TestPreviewTables)
#include "test_preview_tables.moc"
