/*
 * Drives the run history through a real main window: log files are written into a temporary home,
 * the list is opened by its menu action, and its table, buttons and message boxes are checked. One
 * window and one home serve all the cases, and the logs pile up from case to case, so the order of
 * the slots matters: the last case reads states that earlier ones left behind. Logs must be on
 * disk before the list is opened. Reading and undoing run in the background, so results are polled
 * with a time limit, while save dialogs and questions get prepared answers.
 */
#include "controllers/undo_ui_controller.h"
#include "dialogs/run_history_dialog.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"
#include "main_window_peer.h"
#include "message_box_answerer.h"
#include "run_logs.h"
#include "records/language.h"
#include "engine/undo_log_lock.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QRegularExpression>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTextEdit>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// Sums the differences of the three channels and ignores alpha, giving 0 to 765. For example,
// #007acc against #1e1e1e is 30 + 92 + 174 = 296.
int color_distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The name is exact only to the second, so two runs in one home need start times at least a second
// apart or the later file replaces the earlier. The path is relative and callers resolve it
// against the home.
QString log_name(const QDateTime &started)
{
    return QStringLiteral("vellamorine_recovery/rename_undo_%1.jsonl")
        .arg(started.toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

} // namespace

// The Recovery menu's run history, driven through the window as a person would.
class TestRunHistoryDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> app;
    // Declared after the window and so destroyed before it, which is why `cleanupTestCase` resets
    // the window explicitly: it must be gone before its home is deleted.
    QTemporaryDir home;
    // Never cleared, so the comparison in the first case also proves that nothing else asked to
    // save before it.
    QStringList save_calls;
    FileDialogs::SaveAnswer save_answer;

    // Opens the dialog from the Recovery menu; null unless every log has been read in time.
    RunHistoryDialog *open_history()
    {
        app->findChild<QAction *>(QStringLiteral("run_history_action"))->trigger();
        RunHistoryDialog *dialog = app->undo_controller()->run_history_dialog();
        // The wait keeps the event loop running, which lets the readers deliver their results.
        // After ten seconds the caller gets null and its QVERIFY stops the case.
        if (!dialog || !QTest::qWaitFor([dialog] { return dialog->all_read(); }, 10000))
            return nullptr;
        return dialog;
    }

private slots:
    void initTestCase()
    {
        isolate_home();
        QVERIFY(home.isValid());
        // Set before the window is built, so that the window starts out with the temporary home
        // where the cases put their logs.
        qputenv("HOME", home.path().toUtf8());
        app = std::make_unique<MainWindow>();
        app->dialogs().save_file_dialog
            = [this](const QString &title, const QString &proposed, const QString &filters) {
                  // Only the first ten characters of the proposed name are kept, exactly
                  // "run_steps_", so the part that varies from run to run does not enter the
                  // comparison.
                  save_calls.append(
                      QStringList { title, QFileInfo(proposed).fileName().left(10), filters }.join(u'|'));
                  return save_answer;
              };
        Peer::update_controls(*app);
        app->show();
    }

    void cleanupTestCase() { app.reset(); }
    // A case that failed half-way leaves no list open for the next one.
    void cleanup()
    {
        // Runs after each case, also when a check has returned early, in which case the case's own
        // `close` was never reached.
        if (RunHistoryDialog *dialog = app->undo_controller()->run_history_dialog())
            dialog->close();
    }

    void undo_of_a_two_day_old_run()
    {
        // Files a run renamed two days ago, and a later run already undone.
        const QString folder = home.filePath(QStringLiteral("Photos/Trip"));
        // Only the new names exist on disk, as after a finished rename; the undo has to bring back
        // a1.jpg and a2.jpg.
        write_file(QDir(folder).filePath(run_log_new_name(1)), "first");
        write_file(QDir(folder).filePath(run_log_new_name(2)), "second");
        const QDateTime now = QDateTime::currentDateTime();
        // A fixed time of day on earlier dates keeps both runs in the past and in a known order,
        // whatever the hour of the test.
        const QDateTime old_start = QDateTime(now.date().addDays(-2), QTime(9, 30, 0));
        const QDateTime later_start = QDateTime(now.date().addDays(-1), QTime(9, 30, 0));
        const QString old_log = write_file(
            home.filePath(log_name(old_start)), run_log_text(RunLogKind::Completed, old_start, folder));
        const QString undone_log = write_file(home.filePath(log_name(later_start)),
            run_log_text(RunLogKind::Undone, later_start, home.filePath(QStringLiteral("Other"))));

        RunHistoryDialog *dialog = open_history();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The newest run comes first, so yesterday's is row 0 and the one from two days ago is row
        // 1.
        QCOMPARE(dialog->row_of(undone_log), 0);
        QCOMPARE(dialog->row_of(old_log), 1);
        QTableWidget *table = dialog->table();
        QCOMPARE(table->accessibleName(), QStringLiteral("Runs"));
        QCOMPARE(table->item(1, 0)->text(), old_start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        QCOMPARE(table->item(1, 1)->text(), folder);
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("2"));
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("completed"));
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("undone"));

        // Nothing left to undo in the newer run.
        dialog->select_row(0);
        QVERIFY(!dialog->undo_button()->isEnabled());
        dialog->select_row(1);
        QVERIFY(dialog->undo_button()->isEnabled());

        // Its steps, and the list saved as the preview's is.
        QTest::mouseClick(dialog->steps_button(), Qt::LeftButton);
        auto *steps = dialog->findChild<RunStepsDialog *>();
        QVERIFY(steps);
        // The steps are read in the background too, so the model is looked at only once reading is
        // done.
        QTRY_VERIFY(steps->is_read());
        QCOMPARE(steps->view()->model()->rowCount(), 2);
        QCOMPARE(steps->view()->model()->index(1, 0).data().toString(), QStringLiteral("a2.jpg"));
        QCOMPARE(steps->view()->model()->index(1, 1).data().toString(), run_log_new_name(2));
        // The answer has no extension: the chosen text filter must add ".txt", as the file is read
        // back as steps.txt, and it also decides on tabs between the columns.
        save_answer = { home.filePath(QStringLiteral("steps")), QStringLiteral("Text Files (*.txt)") };
        // Called from the object's own thread, this runs directly, so the save is over when the
        // next line checks it.
        QMetaObject::invokeMethod(steps, &RunStepsDialog::save_requested);
        QCOMPARE(save_calls,
            QStringList { QStringLiteral("Save list|run_steps_|CSV Files (*.csv);;Text Files (*.txt)") });
        QCOMPARE(read_all(home.filePath(QStringLiteral("steps.txt"))),
            "Original name\tNew name\tNote\na1.jpg\t" + run_log_new_name(1).toUtf8() + "\na2.jpg\t"
                + run_log_new_name(2).toUtf8() + '\n');
        steps->close();

        // The same question and worker as a restore from a chosen log file.
        MessageBoxAnswerer boxes({ QStringLiteral("Yes") });
        QTest::mouseClick(dialog->undo_button(), Qt::LeftButton);
        QCOMPARE(boxes.titles(), QStringList { QStringLiteral("Confirm Recovery") });
        QVERIFY(boxes.seen[0].text.startsWith(QStringLiteral("Undo the run of ")));
        QVERIFY(boxes.seen[0].text.contains(QStringLiteral("\n\nRecover 2 renames using the log file:")));
        // The names are back on disk before the worker has wound up, so the files and the end of
        // the worker are waited for separately.
        QTRY_COMPARE_WITH_TIMEOUT(list_names(folder), (QStringList { "a1.jpg", "a2.jpg" }), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!app->is_worker_running(), 20000);
        QCOMPARE(read_all(QDir(folder).filePath(QStringLiteral("a1.jpg"))), QByteArray("first"));
        // The list stays open and shows the run's new state: undone, nothing more to undo.
        QCOMPARE(app->undo_controller()->run_history_dialog(), dialog);
        QVERIFY(dialog->isVisible());
        // The row is looked up again at each attempt, because the list is read anew after the undo
        // and its rows may be rebuilt.
        QTRY_COMPARE(dialog->table()->item(dialog->row_of(old_log), 3)->text(), QStringLiteral("undone"));
        QTRY_VERIFY(dialog->all_read());
        dialog->select_row(dialog->row_of(old_log));
        QVERIFY(!dialog->undo_button()->isEnabled());
        // The log's name is whole.
        const QString log_name_text = dialog->table()->item(0, 4)->text();
        QVERIFY(dialog->table()->columnWidth(4)
            >= dialog->table()->fontMetrics().horizontalAdvance(log_name_text));
        dialog->close();
    }

    // With the list focused, the selected run is drawn in the accent colour, the other runs on the
    // dark background in light text: the selection is what stands out.
    void selected_run_stands_out()
    {
        // A closed dialog may stay known to the controller until its deletion is processed.
        // Waiting here makes sure that `open_history` gets a fresh one.
        QTRY_VERIFY(!app->undo_controller()->run_history_dialog());
        // A sheet Qt cannot read is dropped whole, and the list falls back to the light default look.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Could not parse stylesheet")));
        // Two minutes back and one second apart: the three logs get different names and, as the
        // newest, fill rows 0 to 2 above the runs of the case before.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-120);
        for (int i = 0; i < 3; ++i) {
            const QDateTime at = start.addSecs(i);
            write_file(home.filePath(log_name(at)),
                run_log_text(RunLogKind::Completed, at, home.filePath(QStringLiteral("Shown"))));
        }
        RunHistoryDialog *dialog = open_history();
        QVERIFY(dialog);
        QVERIFY(dialog->table()->rowCount() >= 3);
        dialog->activateWindow();
        // An unfocused list may draw its selection in other colours, so focus is confirmed before
        // the picture is taken.
        dialog->table()->setFocus();
        QTRY_VERIFY(dialog->table()->hasFocus());
        // The middle row is selected so that it can be compared with a neighbour on each side.
        dialog->select_row(1);
        QApplication::processEvents();

        QTableWidget *table = dialog->table();
        const QImage shot = table->viewport()->grab().toImage();
        // A row's background is the colour most of its pixels have; its text is drawn in light pixels.
        struct RowLook {
            QColor background;
            int light_pixels = 0;
        };
        const auto look = [&](int row) {
            // Joining the first and last column gives the full width of the row, cells between
            // them included.
            const QRect rect = table->visualRect(table->model()->index(row, 0))
                                   .united(table->visualRect(table->model()->index(row, 4)));
            QHash<QRgb, int> counts;
            RowLook result;
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    // The grab has device pixels and the rectangle logical ones. On a screen with
                    // a ratio of 2, an 800 wide viewport gives a 1600 wide image and x = 10 is
                    // read at 20.
                    const QColor pixel = shot.pixelColor(x * shot.width() / table->viewport()->width(),
                        y * shot.height() / table->viewport()->height());
                    ++counts[pixel.rgb()];
                    result.light_pixels += pixel.lightness() > 180 ? 1 : 0;
                }
            }
            // Needs at least one counted pixel, so the row must lie within the table with a
            // rectangle that is not empty. On a tie the colour met first is kept.
            QRgb background = counts.cbegin().key();
            for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
                if (it.value() > counts.value(background))
                    background = it.key();
            }
            result.background = QColor(background);
            return result;
        };
        const RowLook selected = look(1);
        QCOMPARE(selected.background.name(), QStringLiteral("#007acc"));
        // Over twenty light pixels show that text was really drawn, not just an even fill.
        QVERIFY(selected.light_pixels > 20);
        for (int row : { 0, 2 }) {
            const RowLook other = look(row);
            // A distance over 150 out of 765 asks for a difference plain to the eye, not merely
            // for unequal colours.
            QVERIFY2(color_distance(selected.background.rgb(), other.background.rgb()) > 150,
                qPrintable(selected.background.name() + QStringLiteral(" vs ") + other.background.name()));
            // Light text on a dark row.
            QVERIFY2(other.background.lightness() < 80 && other.light_pixels > 20,
                qPrintable(other.background.name() + u' ' + QString::number(other.light_pixels)));
        }
        dialog->close();
    }

    void answered_no_changes_nothing()
    {
        QTRY_VERIFY(!app->undo_controller()->run_history_dialog());
        const QString folder = home.filePath(QStringLiteral("Kept"));
        write_file(QDir(folder).filePath(run_log_new_name(1)));
        // One minute back is later than the logs of the earlier cases, so this run is row 0.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
        write_file(home.filePath(log_name(start)), run_log_text(RunLogKind::Stopped, start, folder, 1));
        RunHistoryDialog *dialog = open_history();
        QVERIFY(dialog);
        QCOMPARE(dialog->table()->item(0, 3)->text(), QStringLiteral("stopped"));
        MessageBoxAnswerer boxes({ QStringLiteral("No") });
        // No row is selected first: the case relies on a freshly opened list already offering an
        // undo.
        QTest::mouseClick(dialog->undo_button(), Qt::LeftButton);
        QCOMPARE(boxes.titles(), QStringList { QStringLiteral("Confirm Recovery") });
        // The file still has its new name, so the refusal came before any rename.
        QCOMPARE(list_names(folder), QStringList { run_log_new_name(1) });
        QVERIFY(app->undo_controller()->run_history_dialog());
        QVERIFY(!app->is_worker_running());
        dialog->close();
    }

    // A run still going on holds its log (here this process holds it, as the window's own run would):
    // the list shows it running with its pid and offers no undo, and an undo of that log is refused.
    void running_run_is_not_undone()
    {
        QTRY_VERIFY(!app->undo_controller()->run_history_dialog());
        const QString folder = home.filePath(QStringLiteral("Going"));
        write_file(QDir(folder).filePath(run_log_new_name(1)));
        const QDateTime start = QDateTime::currentDateTime().addSecs(-30);
        const QString log
            = write_file(home.filePath(log_name(start)), run_log_text(RunLogKind::Stopped, start, folder, 1));
        // Taken before the list is opened, because the state is worked out when the log is read,
        // and kept in scope to the end so that the direct undo below meets it as well.
        UndoLogLock held;
        QVERIFY(held.try_take(log));
        QVERIFY(held.held());
        const QString pid = QString::number(QCoreApplication::applicationPid());

        RunHistoryDialog *dialog = open_history();
        QVERIFY(dialog);
        const int row = dialog->row_of(log);
        QCOMPARE(dialog->table()->item(row, 3)->text(), QStringLiteral("running (pid %1)").arg(pid));
        dialog->select_row(row);
        QVERIFY(!dialog->undo_button()->isEnabled());
        dialog->close();
        QTRY_VERIFY(!app->undo_controller()->run_history_dialog());

        MessageBoxAnswerer boxes({ QStringLiteral("OK") });
        // Goes past the disabled button straight to the controller, which must refuse by itself: a
        // run could start or go on after the list was drawn.
        QVERIFY(!app->undo_controller()->undo_log(log));
        QCOMPARE(boxes.titles(), QStringList { QStringLiteral("Notice") });
        QCOMPARE(boxes.seen[0].text, QStringLiteral("This run is still going on (pid %1): stop it first").arg(pid));
        QCOMPARE(list_names(folder), QStringList { run_log_new_name(1) });
        QVERIFY(!app->is_worker_running());
    }

    // The state column speaks the user's language (the JSON of the CLI keeps the English key).
    void states_in_the_chosen_language()
    {
        QTRY_VERIFY(!app->undo_controller()->run_history_dialog());
        QVERIFY(install_translators(*qApp, QStringLiteral("zh_CN")));
        RunHistoryDialog *dialog = open_history();
        // English comes back before the first check, since a failing QVERIFY returns at once and
        // would leave the application in Chinese. The cells already filled keep their translated
        // text.
        install_translators(*qApp, QStringLiteral("en"));
        QVERIFY(dialog);
        QStringList states;
        for (int row = 0; row < dialog->table()->rowCount(); ++row)
            states.append(dialog->table()->item(row, 3)->text());
        // The two words are "undone" and "stopped". Their runs come from the earlier cases, the
        // first one and the two with stopped logs, so this case cannot pass when run alone.
        QVERIFY2(states.contains(QStringLiteral("已撤销")) && states.contains(QStringLiteral("已停止")),
            qPrintable(states.join(u'|')));
        dialog->close();
    }
};

QTEST_MAIN(TestRunHistoryDialog)
#include "test_run_history_dialog.moc"
