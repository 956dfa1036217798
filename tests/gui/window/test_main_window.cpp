/*
 * Drives a real MainWindow through Qt Test and checks what its panels, menus and controls report.
 * One window, built before the first test and kept in the fixture, serves the tests that run once
 * per data row; the others build a window of their own so that they see its untouched start-up
 * state. For the enabled-state table, each row puts rows, paths, recorded actions and log text in
 * place and then sets the phase, after which the enabled controls are gathered by name and
 * compared. Because that window is shared, each row must set every input again, and the combo box
 * test takes its added items out.
 */
#include "presentation/dotted_splitter.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"
#include "main_window_peer.h"
#include "presentation/reverse_spin_box.h"
#include "test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QThread>

#include <memory>

namespace {

// The controls whose enabled state the window decides, by name.
QList<std::pair<QString, QObject *>> operation_controls(MainWindow &app)
{
    // The short names exist just for this test and are the words used in the expected lists below.
    // The window keeps ownership of the objects. The three actions are found by object name, and
    // findChild gives null when nothing matches.
    return {
        {QStringLiteral("start"), app.preview()->start_button()},
        {QStringLiteral("confirm"), app.preview()->confirm_button()},
        {QStringLiteral("preview"), app.preview()->preview_button()},
        {QStringLiteral("index"), app.rename_settings()->digits_spin()},
        {QStringLiteral("template"), app.rename_settings()->template_combo()},
        {QStringLiteral("timezone"), app.rename_settings()->tz_offset_spin()},
        {QStringLiteral("files"), app.file_list()->files_button()},
        {QStringLiteral("folder"), app.file_list()->folder_button()},
        {QStringLiteral("filter"), app.file_list()->format_combo()},
        {QStringLiteral("download"), app.preview()->download_button()},
        {QStringLiteral("copy"), app.log()->copy_button()},
        {QStringLiteral("save"), app.log()->save_button()},
        {QStringLiteral("clear"), app.log()->clear_button()},
        {QStringLiteral("undo"), app.preview()->undo_button()},
        {QStringLiteral("stop"), app.log()->stop_button()},
        {QStringLiteral("restore"), app.findChild<QAction *>(QStringLiteral("undo_from_file_action"))},
        {QStringLiteral("open_dir"), app.findChild<QAction *>(QStringLiteral("open_undo_dir_action"))},
        {QStringLiteral("export"), app.findChild<QAction *>(QStringLiteral("export_undo_action"))},
    };
}

// Gives the names of the controls that are enabled, in the order of the list above.
QStringList enabled_controls(MainWindow &app)
{
    QStringList names;
    for (const auto &[name, object] : operation_controls(app)) {
        // QWidget and QAction share no base but QObject, so each entry is tried as both. A null
        // entry fails both casts and is left out as if it were disabled, so an action whose object
        // name has changed shows up as a name missing from the result. For a widget, isEnabled()
        // is also false while a parent is disabled.
        if (auto *widget = qobject_cast<QWidget *>(object); widget && widget->isEnabled())
            names << name;
        else if (auto *action = qobject_cast<QAction *>(object); action && action->isEnabled())
            names << name;
    }
    return names;
}

// Turns a space-separated list into separate names: "confirm filter" gives two entries. Empty
// parts are skipped, so extra spaces add nothing. The names must be plain Latin-1.
QStringList names(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Shared by the test slots, so whatever one data row leaves in the window is still there for
    // the next row and the next slot.
    std::unique_ptr<MainWindow> app;

private slots:
    void initTestCase()
    {
        // Must come before the first window is built, so that every MainWindow constructor in this
        // run meets the environment it sets up.
        isolate_home();
        app = std::make_unique<MainWindow>();
    }

    // The window is destroyed while the QApplication made by QTEST_MAIN is still alive, as widgets
    // must not outlive it.
    void cleanupTestCase() { app.reset(); }

    // Qt Test calls this before the slot of the same name without _data, then runs that slot once
    // per row. A row gives the phase, the words for what the window holds, and the full set of
    // controls that must be enabled; a control that is not listed must be disabled.
    void enabled_controls_by_state_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QString>("state"); // what the window shows: data unchanged selected actions log
        QTest::addColumn<QStringList>("expected");

        // These groups switch together in every row below. The settings are open in the Idle and
        // Previewed rows and closed in the Renamed ones, while the two recovery actions stay
        // enabled in each phase tested.
        const QStringList settings = names("preview index template timezone");
        const QStringList always = names("open_dir export");
        const QStringList log = names("copy save clear");
        QTest::newRow("start-up, nothing selected, empty log")
            << Phase::Idle << "" << settings + names("files folder filter restore") + always;
        QTest::newRow("selection, no preview, log has text")
            << Phase::Idle << "selected log"
            << settings + names("files folder filter") + log + names("restore") + always;
        // While work is running, Stop is the one control added to the recovery actions. The log
        // has text here, yet copy, save and clear stay off.
        QTest::newRow("preview running") << Phase::Previewing << "selected log" << names("stop") + always;
        QTest::newRow("rename running, rows shown")
            << Phase::Renaming << "data selected actions log" << names("stop") + always;
        // Stop itself is off in this phase, so it cannot be pressed a second time while the first
        // request is being handled.
        QTest::newRow("after Stop") << Phase::Stopping << "data selected actions log" << always;
        QTest::newRow("undo running") << Phase::Undoing << "actions log" << names("stop") + always;
        // Two inputs meet here: the phase offers Start, and the rows on show offer the download
        // button. The out-of-date preview below has the same rows in the Idle phase and keeps the
        // download button without Start.
        QTest::newRow("preview ready") << Phase::Previewed << "data selected log"
                                       << names("start") + settings + names("files folder filter download")
                + log + names("restore") + always;
        // A preview made after a kept run still offers to undo that run.
        QTest::newRow("preview ready after a kept run") << Phase::Previewed << "data selected actions log"
                                                        << names("start") + settings
                + names("files folder filter download") + log + names("undo restore") + always;
        // Until the run is confirmed or undone, no new files can be chosen, no settings changed
        // and no log file restored. Confirm and Undo depend on the recorded actions: the next row
        // differs just by lacking "actions", and both names are gone from its list.
        QTest::newRow("rename done, awaiting confirmation")
            << Phase::Renamed << "selected actions log"
            << names("confirm filter") + log + names("undo") + always;
        QTest::newRow("rename done, no step recorded")
            << Phase::Renamed << "selected log" << names("filter") + log + always;
        // A confirmed run (after a Stop too) may be previewed again for the files it left.
        QTest::newRow("rename confirmed")
            << Phase::Idle << "selected actions log"
            << settings + names("files folder filter") + log + names("undo restore") + always;
        // Every row keeps its name: Start would ask twice to rename nothing.
        QTest::newRow("preview renames nothing")
            << Phase::Previewed << "unchanged selected log"
            << settings + names("files folder filter download") + log + names("restore") + always;
        // Same rows, selection and log as "preview ready", but in the Idle phase: Start is gone,
        // so having rows on show is not enough to begin a rename.
        QTest::newRow("rows of an out-of-date preview")
            << Phase::Idle << "data selected log"
            << settings + names("files folder filter download") + log + names("restore") + always;
        // Nothing is selected and no rows are shown, which leaves the log text as the one input
        // that could enable something; the running phase still keeps the log buttons off.
        QTest::newRow("log text only counts outside a run")
            << Phase::Renaming << "log" << names("stop") + always;
    }

    void enabled_controls_by_state()
    {
        QFETCH(Phase, phase);
        QFETCH(QString, state);
        QFETCH(QStringList, expected);
        const QStringList flags = state.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Tests whether the row's state text holds a whole word. "selected log" is split first, so
        // a flag matches an entire entry and never part of another one.
        const auto has = [&flags](const char *flag) { return flags.contains(QString::fromLatin1(flag)); };

        // Each branch replaces what the previous data row left in the shared window. The two
        // previews differ just in whether the new name equals the old one, which is what decides
        // if Start is offered. If a row held both words, "data" would win.
        if (has("data"))
            app->preview()->display_preview({PreviewRow{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}});
        else if (has("unchanged"))
            app->preview()->display_preview({PreviewRow{QStringLiteral("a.jpg"), QStringLiteral("a.jpg")}});
        else
            app->preview()->clear_preview_rows();
        // Written straight into the window through Peer, so no dialog has to be driven. The empty
        // list matters as much as the filled one, since it wipes the selection of the row before.
        Peer::selected_paths(*app)
            = has("selected") ? QStringList { QStringLiteral("/photos") } : QStringList {};
        // One old and new path pair is enough to make the list of the last run non-empty, which is
        // what the Undo and Confirm rows turn on.
        Peer::state(*app).last_rename_actions = has("actions")
            ? ActionList { { QStringLiteral("/p/a"), QStringLiteral("/p/b") } }
            : ActionList {};
        app->log()->log_view()->setPlainText(has("log") ? QStringLiteral("line") : QString());

        // The phase goes last, once rows, paths, actions and log text are all in place, so that
        // the states read next reflect the whole data row and not a mixture with the one before.
        Peer::set_phase(*app, phase);
        QStringList actual = enabled_controls(*app);
        // Both sides are sorted, so the order of the control list and the order in which a row
        // joins its groups do not matter. Duplicates still do: a name listed twice in a row would
        // make the comparison fail.
        actual.sort();
        expected.sort();
        QCOMPARE(actual, expected);
    }

    void controls_at_start()
    {
        // On a screen that holds it, the window opens at its usual place and size.
        MainWindow::available_area_seam = [] { return QRect(0, 0, 1920, 1080); };
        // The seam is static and would leak into later tests. The guard puts it back on every way
        // out, including the early return of a failed QCOMPARE, and since it is declared before
        // the window it runs after the window is gone. The expected geometry fits the fixed
        // screen: 100 + 1400 is 1500 of 1920 across, and 100 + 900 is 1000 of 1080 down.
        const auto usual_screen = qScopeGuard([] { MainWindow::available_area_seam = nullptr; });
        MainWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Vellamorine"));
        QCOMPARE(w.geometry(), QRect(100, 100, 1400, 900));
        QCOMPARE(w.minimumSize(), QSize(1200, 700));
        QCOMPARE(w.statusBar()->currentMessage(),
            QStringLiteral("Ready | Welcome to Vellamorine - rename photos and videos by capture time"));

        // One row per button with its label, height and start-up state. With nothing selected and
        // an empty log, just the two selection buttons and the preview button are enabled, in line
        // with the first row of the enabled-state table.
        const struct {
            QPushButton *button;
            const char *text;
            int height;
            bool enabled;
        } buttons[] = {
            {w.file_list()->folder_button(), "Select Folder", 38, true},
            {w.file_list()->files_button(), "Select Files", 38, true},
            {w.preview()->preview_button(), "Preview Renames", 38, true},
            {w.preview()->download_button(), "🡻", 38, false},
            {w.preview()->start_button(), "Start Rename", 38, false},
            {w.preview()->confirm_button(), "Confirm", 38, false},
            {w.preview()->undo_button(), "Undo", 38, false},
            {w.log()->stop_button(), "Stop", 34, false},
            {w.log()->copy_button(), "Copy", 34, false},
            {w.log()->save_button(), "Save", 34, false},
            {w.log()->clear_button(), "Clear", 34, false},
        };
        for (const auto &b : buttons) {
            // Leaves the test with the button's label as the message if the pointer is null,
            // before the lines below use it.
            QVERIFY2(b.button, b.text);
            // The labels are read as UTF-8 because the download button shows a symbol outside
            // Latin-1.
            QCOMPARE(b.button->text(), QString::fromUtf8(b.text));
            QCOMPARE(b.button->height(), b.height);
            QCOMPARE(b.button->isEnabled(), b.enabled);
        }
        QCOMPARE(w.preview()->download_button()->width(), 38);

        QCOMPARE(w.file_list()->format_combo()->objectName(), QStringLiteral("format_combo"));
        QCOMPARE(w.file_list()->format_combo()->count(), 3);
        QCOMPARE(w.file_list()->format_combo()->itemText(0), QStringLiteral("All"));
        QCOMPARE(w.file_list()->format_combo()->itemText(1), QStringLiteral("Photos only"));
        QCOMPARE(w.file_list()->format_combo()->itemText(2), QStringLiteral("Videos only"));
        QCOMPARE(w.file_list()->format_combo()->currentIndex(), 0);
        QCOMPARE(w.rename_settings()->template_combo()->objectName(), QStringLiteral("rename_template_combo"));
        QCOMPARE(w.rename_settings()->template_combo()->currentText(), QStringLiteral("A1"));
        QCOMPARE(w.rename_settings()->template_combo()->count(), 3);
        QCOMPARE(w.file_list()->findChild<QLabel *>(QStringLiteral("filter_label"))->text(), QStringLiteral("Filter:"));

        QCOMPARE(w.rename_settings()->digits_spin()->minimum(), 1);
        QCOMPARE(w.rename_settings()->digits_spin()->maximum(), 5);
        QCOMPARE(w.rename_settings()->digits_spin()->value(), 3);
        // The offset moves in half hours, so one decimal is enough to show a value such as 5.5.
        QCOMPARE(w.rename_settings()->tz_offset_spin()->minimum(), -12.0);
        QCOMPARE(w.rename_settings()->tz_offset_spin()->maximum(), 14.0);
        QCOMPARE(w.rename_settings()->tz_offset_spin()->decimals(), 1);
        QCOMPARE(w.rename_settings()->tz_offset_spin()->singleStep(), 0.5);
        QCOMPARE(w.rename_settings()->tz_offset_spin()->value(), 0.0);

        // With no files there is a single page: the range is 1 to 1 and the box is disabled. The
        // cast checks that the page box is the reversed kind, whose arrows are tested further
        // down.
        QVERIFY(qobject_cast<ReverseSpinBox *>(w.file_list()->page_spin()));
        QCOMPARE(w.file_list()->page_spin()->minimum(), 1);
        QCOMPARE(w.file_list()->page_spin()->maximum(), 1);
        QCOMPARE(w.file_list()->page_spin()->value(), 1);
        QVERIFY(!w.file_list()->page_spin()->isEnabled());
        // This window is never shown, so isVisible() would be false for every child. isHidden()
        // tells whether the widget itself was hidden, which is the thing to check.
        QVERIFY(w.file_list()->loading_icon()->isHidden());
        QVERIFY(w.file_list()->loading_bar()->isHidden());
        // value(0) gives an empty string if there are no frames, where indexing would be out of
        // range.
        QCOMPARE(w.file_list()->loading_icon()->text(), w.file_list()->loading_frames().value(0));
        QCOMPARE(w.file_list()->list_view()->placeholderText(), QStringLiteral("No files or folder selected"));
        QVERIFY(w.file_list()->list_view()->isReadOnly());
        QVERIFY(w.file_list()->list_view()->document()->isEmpty());
        QVERIFY(w.log()->log_view()->isReadOnly());
        QVERIFY(w.log()->verbose_check()->isChecked());
        QCOMPARE(w.log()->verbose_check()->text(), QStringLiteral("Verbose logs"));
        // Qt replaces %p with the percentage done, so a bar at 3 of 4 steps reads 75%.
        QCOMPARE(w.log()->progress_bar()->format(), QStringLiteral("%p%"));
        QCOMPARE(w.preview()->original_header_label()->text(), QStringLiteral("Original name"));
        QCOMPARE(w.preview()->new_header_label()->text(), QStringLiteral("New name"));
        for (QTableView *table : {w.preview()->original_table(), w.preview()->new_table()}) {
            // One column each, and nothing hidden that a screen reader would still find.
            QCOMPARE(table->model()->columnCount(), 1);
            QVERIFY(!table->isColumnHidden(0));
            QCOMPARE(table->model()->rowCount(), 0);
            // With this policy a table opens no menu itself but emits a signal with the position,
            // leaving the menu to whoever is connected.
            QCOMPARE(table->contextMenuPolicy(), Qt::CustomContextMenu);
            QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        }
        // The spacer between the two header labels must be as wide as the splitter handle between
        // the two tables, 2 px as checked below, or the headers would not line up with their
        // columns.
        QCOMPARE(w.preview()->header_spacer()->width(), w.preview()->splitter()->handleWidth());
        QCOMPARE(w.findChild<DottedSplitter *>(QStringLiteral("main_splitter"))->handleWidth(), 8);
        QCOMPARE(w.preview()->splitter()->handleWidth(), 2);

        // The output views carry the thin bar: 8 px thick, no arrow buttons.
        QScrollBar *bar = w.log()->log_view()->verticalScrollBar();
        // The window is never shown, so the style has not necessarily reached the bar yet. Without
        // this call the size hint could still be that of the plain platform style.
        bar->ensurePolished();
        QCOMPARE(bar->sizeHint().width(), 8);
    }

    void help_tabs_and_menus()
    {
        // A window of its own, so that the current tab and the texts are those of a fresh start.
        MainWindow w;
        QCOMPARE(w.findChild<QTabWidget *>(QStringLiteral("info_tips_tabs"))->count(), 3);
        QCOMPARE(w.findChild<QTabWidget *>(QStringLiteral("info_tips_tabs"))->tabText(0), QStringLiteral("Quick Guide"));
        QCOMPARE(w.findChild<QTabWidget *>(QStringLiteral("info_tips_tabs"))->tabText(1), QStringLiteral("Overview"));
        QCOMPARE(w.findChild<QTabWidget *>(QStringLiteral("info_tips_tabs"))->tabText(2), QStringLiteral("Tips"));
        QCOMPARE(w.findChild<QTabWidget *>(QStringLiteral("info_tips_tabs"))->currentIndex(), 0);
        // All three wrap; only the guide's template rows, kept whole, may scroll sideways.
        QCOMPARE(w.findChild<QTextEdit *>(QStringLiteral("guide_text"))->lineWrapMode(), QTextEdit::WidgetWidth);
        QCOMPARE(w.findChild<QTextEdit *>(QStringLiteral("guide_text"))->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        for (QTextEdit *view : {w.findChild<QTextEdit *>(QStringLiteral("info_text")), w.findChild<QTextEdit *>(QStringLiteral("tips_text"))}) {
            QCOMPARE(view->lineWrapMode(), QTextEdit::WidgetWidth);
            QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        }
        // The separators join the pills into the template's real shape.
        const QString guide = w.findChild<QTextEdit *>(QStringLiteral("guide_text"))->toPlainText();
        // One sample name for each order of the parts. The plain text has the markup removed, so a
        // match means the separators stand directly between the parts, with no stray space or line
        // break. A missing sample is printed as the failure message.
        for (const char *name : {"2016-08-16___001___Paris___Eiffel_Tower___08.22.31__IMG_1001.HEIC",
                 "2016-08-16___001___Paris___08.22.31___Eiffel_Tower__IMG_1001.HEIC",
                 "2016-08-16___01_Paris___001___Eiffel_Tower___08.22.31__IMG_1001.HEIC"})
            QVERIFY2(guide.contains(QString::fromLatin1(name)), name);
        // The colour can be seen only in the HTML, since plain text drops it.
        QVERIFY(w.findChild<QTextEdit *>(QStringLiteral("guide_text"))->toHtml().contains(QStringLiteral("#58aef0")));
        QVERIFY(w.findChild<QTextEdit *>(QStringLiteral("info_text"))->toPlainText().contains(QStringLiteral("Undo during and after rename")));
        QVERIFY(w.findChild<QTextEdit *>(QStringLiteral("tips_text"))->toPlainText().contains(QStringLiteral("Undo & safety"), Qt::CaseInsensitive));

        // Flattens the menu bar into one list: each menu title with a colon, followed by the texts
        // of its actions. A separator has no text and appears as an empty string, so one
        // comparison covers the titles, the order, the shortcut letters and the separators.
        QStringList layout;
        for (QAction *top : w.menuBar()->actions()) {
            layout << top->text() + QLatin1Char(':');
            for (QAction *action : top->menu()->actions())
                layout << action->text();
        }
        QCOMPARE(layout,
            QStringList({ QStringLiteral("&File:"), QStringLiteral("Select &Folder…"), QStringLiteral("Select F&iles…"),
                QString(), QStringLiteral("&Quit"), QStringLiteral("&Recovery:"), QStringLiteral("&Open Recovery Folder"),
                QStringLiteral("&Export Latest Recovery Log…"), QStringLiteral("Restore From &Log File…"),
                QStringLiteral("Run &History…"), QStringLiteral("&Help:"), QStringLiteral("Show Help &Pane"), QString(),
                QStringLiteral("&About…"), QStringLiteral("&Release Notes…"),
                QStringLiteral("Li&censes Compliance…"), QStringLiteral("Supported Media &Formats…"),
                QStringLiteral("E&xifTool Setup…"), QStringLiteral("&Language") }));
        // The enabled-state table finds this action by the same object name and calls it
        // "restore"; this ties that name to the menu entry the user sees.
        QCOMPARE(w.findChild<QAction *>(QStringLiteral("undo_from_file_action"))->text(), QStringLiteral("Restore From &Log File…"));
        for (QAction *top : w.menuBar()->actions()) {
            QVERIFY(top->menu()->graphicsEffect());
            QVERIFY(top->menu()->styleSheet().contains(QStringLiteral("#222222")));
        }
    }

    // The icon is looked up beside the program; without it the window keeps the default icon.
    void window_icon_beside_program()
    {
        const QString assets = QCoreApplication::applicationDirPath() + QStringLiteral("/vellamorine_app/assets");
        const QString icon = assets + QStringLiteral("/vellamorine.svg");
        // The first half means something only if no icon is there yet. A file left behind by an
        // earlier run would stop the test here.
        QVERIFY(!QFileInfo::exists(icon));
        QVERIFY(MainWindow().windowIcon().isNull());

        write_file(icon, QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                                           "<rect width=\"16\" height=\"16\" fill=\"red\"/></svg>"));
        // The result is kept and not checked at once, because a failing QVERIFY returns
        // immediately. The folder would then stay beside the program and break the next run at the
        // check above. The removal takes the whole vellamorine_app folder with it, not just the
        // icon.
        const bool found = !MainWindow().windowIcon().isNull();
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/vellamorine_app")).removeRecursively();
        QVERIFY(found);
    }

    void reverse_spin_box_arrows_data()
    {
        // The last two columns are the values after a single step up or down from the starting
        // value. On page 1 of 3, up stays at 1 and down goes to 2; on page 3 of 3, up goes to 2
        // and down stays at 3.
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("up_enabled");
        QTest::addColumn<bool>("down_enabled");
        QTest::addColumn<int>("after_up");
        QTest::addColumn<int>("after_down");
        QTest::newRow("single page") << 1 << 1 << false << false << 1 << 1;
        QTest::newRow("first of three") << 3 << 1 << false << true << 1 << 2;
        QTest::newRow("middle page") << 3 << 2 << true << true << 1 << 3;
        QTest::newRow("last page") << 3 << 3 << true << false << 2 << 3;
    }

    // Up goes to the previous page and is offered only when there is one; down to the next.
    void reverse_spin_box_arrows()
    {
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(bool, up_enabled);
        QFETCH(bool, down_enabled);
        QFETCH(int, after_up);
        QFETCH(int, after_down);
        ReverseSpinBox box;
        box.setRange(1, maximum);
        box.setValue(value);
        // stepEnabled() returns a set of flags, so each one is masked out and turned into a bool
        // before comparing. The flags are reversed too: at the minimum it is the up arrow that is
        // off, where a plain spin box would turn off the down arrow.
        QCOMPARE(bool(box.stepEnabled() & QAbstractSpinBox::StepUpEnabled), up_enabled);
        QCOMPARE(bool(box.stepEnabled() & QAbstractSpinBox::StepDownEnabled), down_enabled);
        box.stepUp();
        QCOMPARE(box.value(), after_up);
        // Back to the starting value, so that each kind of step is measured on its own and not
        // from where the last one ended.
        box.setValue(value);
        box.stepDown();
        QCOMPARE(box.value(), after_down);
        box.setValue(value);
        // Sends a real key event, to show that the keyboard follows the same reversed direction as
        // the direct calls.
        QTest::keyClick(&box, Qt::Key_Up);
        QCOMPARE(box.value(), after_up);
    }

    void combo_item_alignment_after_adding_data()
    {
        // Holds the object name used to find the combo box. The alignment is stored as an int, the
        // form in which the item role is read back.
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("alignment");
        QTest::newRow("filter, left") << "format_combo" << int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("template, right") << "rename_template_combo" << int(Qt::AlignRight | Qt::AlignVCenter);
    }

    void combo_item_alignment_after_adding()
    {
        QFETCH(QString, combo);
        QFETCH(int, alignment);
        auto *box = app->findChild<QComboBox *>(combo);
        QVERIFY(box);
        // The closed box draws its text through a line edit, which is what lets it be aligned;
        // read-only keeps the user from typing into it. The entries of the open list take their
        // alignment from the item role instead, so both are checked.
        QVERIFY(box->isEditable());
        QVERIFY(box->lineEdit()->isReadOnly());
        QCOMPARE(int(box->lineEdit()->alignment()), alignment);
        // One item goes to the end and one to the front, as the two could be handled by different
        // paths. The loop then checks the old entries as well as the new ones.
        box->addItem(QStringLiteral("added"));
        box->insertItem(0, QStringLiteral("inserted"));
        for (int i = 0; i < box->count(); ++i)
            QCOMPARE(box->itemData(i, Qt::TextAlignmentRole).toInt(), alignment);
        // Even an alignment set explicitly on one entry must not stick: after asking for centred,
        // the combo box's own alignment is read back.
        box->setItemData(1, int(Qt::AlignCenter), Qt::TextAlignmentRole);
        QCOMPARE(box->itemData(1, Qt::TextAlignmentRole).toInt(), alignment);
        // Takes out the two added items, last and first, since the window is shared. With three
        // entries to begin with there are five here, so indexes 4 and 0 go and the original three
        // remain.
        box->removeItem(box->count() - 1);
        box->removeItem(0);
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the slots in the order they
// are declared. The moc output is included below because a class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
