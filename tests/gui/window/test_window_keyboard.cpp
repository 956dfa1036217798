// The window with the keyboard alone: Tab through every control, Return, Enter and Space on buttons,
// and the questions before a rename or an undo answered with keys, where Return alone means No.
#include "media_fixtures.h"
#include "test_support.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"
#include "main_window_peer.h"

#include <QApplication>
#include <QMenu>
#include "controllers/undo_ui_controller.h"
#include "dialogs/run_history_dialog.h"
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

constexpr int RUN_TIMEOUT_MS = 180000;

// Answers the message boxes with key presses, in order, on the focused control of each box as a
// person would press them. A box beyond the planned keys is recorded and refused with Escape.
class KeyAnswers final
{
public:
    KeyAnswers()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start();
    }

    void plan(std::initializer_list<Qt::Key> keys) { planned.append(QList(keys)); }
    bool all_answered() const { return planned.isEmpty(); }
    // The title of every box answered so far, "unplanned: " before one with no key planned.
    QStringList titles;

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == last || !box->isVisible())
            return;
        last = box;
        const bool known = !planned.isEmpty();
        titles.append((known ? QString() : QStringLiteral("unplanned: ")) + box->windowTitle());
        const Qt::Key key = known ? planned.takeFirst() : Qt::Key_Escape;
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused && box->isAncestorOf(focused) ? focused : box, key);
    }

    QTimer timer;
    QList<Qt::Key> planned;
    QPointer<QMessageBox> last;
};

QWidget *focused() { return QApplication::focusWidget(); }

// The desktop gives the window back its focus once a message box closes (the offscreen platform
// leaves that to the program): the window's last focused control has it again.
bool back_in_window(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Presses Tab (or Shift+Tab) until `target` has the focus; gives whether it got there within
// `limit` presses.
bool tab_to(QWidget *target, int limit, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (int i = 0; i < limit && focused() != target; ++i) {
        if (!focused())
            return false;
        QTest::keyClick(focused(), Qt::Key_Tab, modifiers);
    }
    return focused() == target;
}

} // namespace

class TestWindowKeyboard : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir work;

    // Every control can be reached with Tab from the first: more presses than controls suffice.
    static constexpr int TABS = 40;

    static void wait_run_end(MainWindow &app)
    {
        QTRY_VERIFY_WITH_TIMEOUT(app.last_run_reported(), RUN_TIMEOUT_MS);
    }

private slots:
    void initTestCase()
    {
        isolate_home();
        QVERIFY(work.isValid());
    }

    // Select, preview, rename after both questions, undo: with keys only, and each question first
    // answered with Return, which must leave everything as it was.
    void round_trip_with_keys_only()
    {
        const QString folder = work.filePath(QStringLiteral("20230601___Lyon"));
        const QStringList photos = make_stamped_jpegs(folder, 3, QDateTime(QDate(2023, 6, 1), QTime(8, 0), Qt::UTC), 60);
        const QStringList original_names = list_names(folder);

        auto app = std::make_unique<MainWindow>();
        app->dialogs().folder_dialog = [folder](const QString &, const QString &) { return folder; };
        app->show();
        app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.get()));
        KeyAnswers answers;

        // A new user starts at "Select Folder"; Ctrl+O asks for a folder too, as in every desktop program.
        QCOMPARE(focused(), app->file_list()->folder_button());
        QTest::keyClick(app.get(), Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(Peer::selected_paths(*app), QStringList{folder});
        Peer::selected_paths(*app).clear();
        // Return presses the focused button, as Space does.
        QVERIFY(tab_to(app->file_list()->folder_button(), TABS));
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_COMPARE(Peer::selected_paths(*app), QStringList{folder});

        QVERIFY(tab_to(app->preview()->preview_button(), TABS));
        QTest::keyClick(focused(), Qt::Key_Enter, Qt::KeypadModifier);
        wait_run_end(*app);
        QCOMPARE(Peer::state(*app).phase, Phase::Previewed);
        QCOMPARE(app->preview()->rows().size(), photos.size());

        // Tab leaves the preview tables (the arrows move between their rows), both ways.
        app->preview()->new_table()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused(), Qt::Key_Down);
        QCOMPARE(focused(), app->preview()->new_table());
        QCOMPARE(app->preview()->new_table()->currentIndex().row(), 1);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QVERIFY(focused() != app->preview()->new_table());
        app->preview()->original_table()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(focused() != app->preview()->original_table());
        QVERIFY(tab_to(app->preview()->start_button(), TABS));

        // Return on either question means No: nothing is renamed, the preview stays.
        for (const auto &keys : {std::initializer_list<Qt::Key>{Qt::Key_Return},
                 std::initializer_list<Qt::Key>{Qt::Key_Y, Qt::Key_Enter}}) {
            answers.plan(keys);
            QTest::keyClick(focused(), Qt::Key_Space);
            QTRY_VERIFY(answers.all_answered());
            QVERIFY(Peer::worker(*app)->isFinished());
            QCOMPARE(list_names(folder), original_names);
            QVERIFY(app->preview()->start_button()->isEnabled());
            QVERIFY(back_in_window(app.get()));
            QCOMPARE(focused(), app->preview()->start_button());
        }
        QCOMPARE(answers.titles,
            (QStringList{QStringLiteral("Confirm"), QStringLiteral("Confirm"), QStringLiteral("Confirm Again")}));

        // Yes to both (their Y key), then the closing notice with Return.
        answers.plan({Qt::Key_Y, Qt::Key_Y, Qt::Key_Return});
        QTest::keyClick(focused(), Qt::Key_Return);
        wait_run_end(*app);
        QTRY_VERIFY(answers.all_answered());
        const QStringList renamed_names = list_names(folder);
        QCOMPARE(renamed_names.size(), original_names.size());
        QVERIFY(renamed_names != original_names);
        QVERIFY(back_in_window(app.get()));
        // "Start Rename" is done with: the focus moves on to the next step, never to a switch that
        // Space would toggle.
        QCOMPARE(focused(), app->preview()->confirm_button());

        // Undo: Return on its question keeps the new names; Y restores the old ones.
        QVERIFY(tab_to(app->preview()->undo_button(), TABS, Qt::ShiftModifier));
        answers.plan({Qt::Key_Return});
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_VERIFY(answers.all_answered());
        QCOMPARE(list_names(folder), renamed_names);
        QVERIFY(back_in_window(app.get()));
        QCOMPARE(focused(), app->preview()->undo_button());
        answers.plan({Qt::Key_Y, Qt::Key_Return});
        QTest::keyClick(focused(), Qt::Key_Space);
        wait_run_end(*app);
        QTRY_VERIFY(answers.all_answered());
        QCOMPARE(list_names(folder), original_names);
        QVERIFY(back_in_window(app.get()));
        QCOMPARE(focused(), app->preview()->preview_button());
        QCOMPARE(answers.titles.mid(3),
            (QStringList{QStringLiteral("Confirm"), QStringLiteral("Confirm Again"), QStringLiteral("Done"),
                QStringLiteral("Confirm Recovery"), QStringLiteral("Confirm Recovery"), QStringLiteral("Done")}));

        // Ctrl+Q quits.
        QTest::keyClick(app.get(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!app->isVisible());
    }

    // F10 enters the menu bar at its first menu, Alt and a menu's letter open that menu, and an
    // item's letter chooses it.
    void menus_from_the_keyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("menu");
        QTest::newRow("F10") << int(Qt::Key_F10) << int(Qt::NoModifier) << QStringLiteral("file_menu");
        QTest::newRow("Alt+F") << int(Qt::Key_F) << int(Qt::AltModifier) << QStringLiteral("file_menu");
        QTest::newRow("Alt+R") << int(Qt::Key_R) << int(Qt::AltModifier) << QStringLiteral("recovery_menu");
        QTest::newRow("Alt+H") << int(Qt::Key_H) << int(Qt::AltModifier) << QStringLiteral("help_menu");
    }

    void menus_from_the_keyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, menu);
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *opened = window.findChild<QMenu *>(menu);
        QVERIFY(opened);
        QTest::keyClick(&window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(opened->isVisible());
        if (menu == QLatin1String("recovery_menu")) {
            // H chooses "Run History…": the list of runs opens.
            QTest::keyClick(opened, Qt::Key_H);
            QTRY_VERIFY(window.undo_controller()->run_history_dialog());
            window.undo_controller()->run_history_dialog()->close();
        } else {
            QTest::keyClick(opened, Qt::Key_Escape);
        }
        QTRY_VERIFY(!opened->isVisible());
    }
};

QTEST_MAIN(TestWindowKeyboard)
#include "test_window_keyboard.moc"
