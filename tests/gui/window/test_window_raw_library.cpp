// A photographer's import through the window, as a person uses it: the preview tables list each
// sidecar right after its media file, the row details tell which files share an index and which
// sidecars move along, and rename and undo take the sidecars with their media files.
#include "panels/preview_panel.h"
#include "dialogs/preview_row_dialogs.h"
#include "message_box_answerer.h"
#include "raw_library.h"
#include "test_support.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"
#include "main_window_peer.h"

#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

namespace {

// Three minutes, the longest one preview, rename or undo run may take; a wait ends as soon as its
// condition holds, so a quick run is not slowed.
constexpr int RUN_TIMEOUT_MS = 180000;

// The reasons shown by the details dialog of one row; the dialog is closed once read.
QStringList details_of(MainWindow &app, int row)
{
    // Filled from the timer's callback while the dialog is open and returned after the open call,
    // so it stays empty if no details dialog ever appeared.
    QStringList lines;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The cast gives null while no modal widget is up or another kind of dialog is, and the
        // next tick, 10 ms later, tries again.
        if (auto *dialog = qobject_cast<PreviewRowDetailsDialog *>(QApplication::activeModalWidget())) {
            lines = dialog->reasons_text().split(u'\n');
            dialog->accept();
        }
    });
    // The timer must run before the dialog opens: its callback is what reads and accepts the
    // dialog, from inside the dialog's own event loop.
    poll.start();
    app.preview()->open_preview_row_details(row);
    return lines;
}

} // namespace

class TestWindowRawLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    void preview_details_rename_undo()
    {
        QTemporaryDir dir;
        const QString folder = make_raw_library(dir.path());
        QVERIFY(!folder.isEmpty());
        // The state before any rename, compared again after the undo at the end.
        const QStringList before = folder_state(folder);

        MainWindow app;
        app.show();
        MessageBoxAnswerer answers;
        // The click on the folder button gets this fixed answer instead of opening a real folder
        // dialog that would wait for a person.
        app.dialogs().folder_dialog = [folder](const QString &, const QString &) { return folder; };
        QTest::mouseClick(app.file_list()->folder_button(), Qt::LeftButton);
        QTRY_COMPARE(Peer::selected_paths(app), QStringList { folder });
        QTest::mouseClick(app.preview()->preview_button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(app.last_run_reported(), RUN_TIMEOUT_MS);
        QCOMPARE(Peer::state(app).phase, Phase::Previewed);

        // Both tables, row for row: each sidecar right below its media file.
        const QStringList &rows = raw_library_rows();
        // The run can be reported while the tables are still being filled, so the row counts are
        // compared only after the filling is over.
        QTRY_VERIFY(!app.preview()->is_filling());
        const QAbstractItemModel *originals = app.preview()->original_table()->model();
        const QAbstractItemModel *new_names = app.preview()->new_table()->model();
        QCOMPARE(originals->rowCount(), rows.size());
        QCOMPARE(new_names->rowCount(), rows.size());
        // Both tables mark a sidecar, and each file of a shot (a raw file and its still, a Live Photo).
        const QStringList shots { "DSC_0042.JPG", "DSC_0042.NEF", "DSC_0044.JPG", "dsc_0044.nef", "IMG_0001.DNG",
            "IMG_0001.HEIC", "IMG_0001.MOV" };
        // A row such as "a.xmp -> b.xmp (sidecar)" loses its ending and splits into "a.xmp" and
        // "b.xmp"; both tables must then show that name with the mark added.
        for (int row = 0; row < rows.size(); ++row) {
            const bool sidecar = rows.at(row).endsWith(QStringLiteral(" (sidecar)"));
            const QStringList names
                = QString(rows.at(row)).remove(QStringLiteral(" (sidecar)")).split(QStringLiteral(" -> "));
            // The sidecar mark comes first, then the shot mark, looked up by the old name; a file
            // that is neither gets no mark. The tables put two blanks before the mark, the
            // expected rows only one.
            const QString mark = sidecar ? QStringLiteral("  (sidecar)")
                : shots.contains(names.at(0)) ? QStringLiteral("  (one shot)")
                                              : QString();
            QCOMPARE(originals->index(row, 0).data().toString(), names.at(0) + mark);
            QCOMPARE(new_names->index(row, 0).data().toString(), names.at(1) + mark);
        }

        // The row numbers passed to details_of follow the order checked above: 0 is the JPG, 1 the
        // NEF, 2 the sidecar of that NEF, 3 a raw file alone and 8 the HEIC.
        const QStringList nef = details_of(app, 1);
        QVERIFY2(nef.contains(QStringLiteral("Shot: DSC_0042.JPG, DSC_0042.NEF share one index")),
            qPrintable(nef.join(u'\n')));
        QVERIFY(nef.contains(
            QStringLiteral("Sidecar: DSC_0042.xmp → 2004-06-09___001___Import___16.02.35__DSC_0042.xmp")));
        // The JPG shares the shot with the NEF but must not list the sidecar, which belongs to the
        // NEF alone.
        const QStringList jpeg = details_of(app, 0);
        QVERIFY(jpeg.contains(QStringLiteral("Shot: DSC_0042.JPG, DSC_0042.NEF share one index")));
        QVERIFY(jpeg.filter(QStringLiteral("Sidecar")).isEmpty());
        // The whole list is compared here, so a sidecar's details hold this one reason and nothing
        // else.
        QCOMPARE(details_of(app, 2),
            QStringList { QStringLiteral(
                "Sidecar of DSC_0042.NEF: renamed with it, so it keeps matching its new name") });
        const QStringList heic = details_of(app, 8);
        QVERIFY(
            heic.contains(QStringLiteral("Shot: IMG_0001.DNG, IMG_0001.HEIC, IMG_0001.MOV share one index")));
        QVERIFY(
            heic.contains(QStringLiteral("Live Photo: the still and the video of the pair share one index")));
        QVERIFY(details_of(app, 3).filter(QStringLiteral("Shot")).isEmpty()); // a raw file alone

        // The answers are given in the order the boxes appear; the first one is the confirmation
        // checked below.
        answers.plan({ QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Ok });
        QTest::mouseClick(app.preview()->start_button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            app.last_run_reported() && answers.all_answered(), RUN_TIMEOUT_MS);
        // The count covers the sidecars too: 9 files and 3 sidecars make 12 renames, the same 12
        // that the undo names as steps.
        QCOMPARE(
            answers.shown().value(0),
            QStringLiteral("Confirm|You are about to make 12 renames: 9 files and 3 sidecars. Continue?"));
        // The expected names are the right-hand parts of the rows without the sidecar mark, sorted
        // because the rows stand in table order.
        QStringList renamed;
        for (const QString &row : rows)
            renamed << row.section(QStringLiteral(" -> "), 1).remove(QStringLiteral(" (sidecar)"));
        renamed.sort();
        QCOMPARE(list_names(folder), renamed);

        answers.plan({ QMessageBox::Yes, QMessageBox::Ok });
        QTest::mouseClick(app.preview()->undo_button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            app.last_run_reported() && answers.all_answered(), RUN_TIMEOUT_MS);
        // The list of shown boxes goes on across both plans: 0 to 2 belong to the rename, so 3 is
        // the first box of the undo. The middle of its text names the run, so only the start and
        // the end are compared.
        QVERIFY2(answers.shown().value(3).startsWith(QStringLiteral("Confirm Recovery|Undo the run of "))
                && answers.shown().value(3).endsWith(QStringLiteral("(12 steps)?")),
            qPrintable(answers.shown().value(3)));
        QCOMPARE(folder_state(folder), before);
    }
};

QTEST_MAIN(TestWindowRawLibrary)
#include "test_window_raw_library.moc"
